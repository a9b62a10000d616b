// The tests' child-process runner on Windows (child_process_windows.h).
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>

#include "platform/windows/system_error.h"
#include "testing/child_process.h"

namespace qz::proc {

namespace {

HANDLE AsHandle(void* h) { return static_cast<HANDLE>(h); }

// A handle of this process, closed at the end of its scope.
class OwnedHandle {
 public:
  OwnedHandle() = default;
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;
  ~OwnedHandle() { reset(nullptr); }
  HANDLE get() const { return h_; }
  HANDLE* out() { return &h_; }
  // Takes `h`; INVALID_HANDLE_VALUE (a failed CreateFileW) is kept as none.
  void reset(HANDLE h) {
    if (h_ != nullptr) ::CloseHandle(h_);
    h_ = h == INVALID_HANDLE_VALUE ? nullptr : h;
  }

 private:
  HANDLE h_ = nullptr;
};

// One argument as the C runtime's command-line parser (and
// CommandLineToArgvW) gives it back: quoted when empty or holding a blank
// or a quote; inside the quotes a quote is escaped with a backslash, and so
// are the backslashes just before a quote or the closing quote. Backslashes
// anywhere else stand for themselves.
std::wstring QuotedArgument(std::wstring_view arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring_view::npos)
    return std::wstring(arg);
  std::wstring q = L"\"";
  size_t backslashes = 0;
  for (const wchar_t ch : arg) {
    if (ch == L'\\') {
      ++backslashes;
      continue;
    }
    q.append(ch == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    q.push_back(ch);
  }
  q.append(backslashes * 2, L'\\');
  q.push_back(L'"');
  return q;
}

// The program's name first, always quoted (the runtime takes it up to the
// next quote, with no escapes; a file name holds no quote), then the
// arguments.
std::wstring CommandLine(const std::vector<std::string>& argv) {
  std::wstring line = L"\"" + win::Widen(argv[0]) + L"\"";
  for (size_t i = 1; i < argv.size(); ++i) line += L" " + QuotedArgument(win::Widen(argv[i]));
  return line;
}

// The name part of "NAME=value"; the hidden per-drive variables begin with
// '=' ("=C:=C:\dir"), which is part of their name.
std::wstring_view VariableName(std::wstring_view var) { return var.substr(0, var.find(L'=', 1)); }
bool SameName(std::wstring_view a, std::wstring_view b) {
  return ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// This process's environment with `extra` ("NAME=value", UTF-8) in place of
// any variable of the same name (names are case-blind), sorted by name as
// Windows keeps an environment, as one block of NUL-ended strings.
std::wstring EnvironmentBlock(const std::vector<std::string>& extra) {
  std::vector<std::wstring> added;
  for (const std::string& v : extra) added.push_back(win::Widen(v));
  std::vector<std::wstring> vars;
  if (wchar_t* own = ::GetEnvironmentStringsW()) {
    for (const wchar_t* p = own; *p != L'\0'; p += std::wcslen(p) + 1) {
      const std::wstring_view var(p);
      const bool replaced = std::any_of(added.begin(), added.end(), [&](const std::wstring& a) {
        return SameName(VariableName(a), VariableName(var));
      });
      if (!replaced) vars.emplace_back(var);
    }
    ::FreeEnvironmentStringsW(own);
  }
  vars.insert(vars.end(), added.begin(), added.end());
  std::stable_sort(vars.begin(), vars.end(), [](const std::wstring& a, const std::wstring& b) {
    const std::wstring_view na = VariableName(a), nb = VariableName(b);
    return ::CompareStringOrdinal(na.data(), static_cast<int>(na.size()), nb.data(),
                                  static_cast<int>(nb.size()), TRUE) == CSTR_LESS_THAN;
  });
  std::wstring block;
  for (const std::wstring& v : vars) block += v + L'\0';
  block += L'\0';
  return block;
}

// A file of the test for the child's output, made empty; inheritable.
HANDLE OutputFile(const fs::path& file) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  return ::CreateFileW(file.wstring().c_str(), GENERIC_WRITE,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherit,
                       CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

DWORD Milliseconds(milliseconds ms) {
  return static_cast<DWORD>(std::clamp<milliseconds::rep>(ms.count(), 0, INFINITE - 1));
}

}  // namespace

Child::~Child() {
  if (process_ != nullptr && !reaped_) {
    terminated_ = ::TerminateProcess(AsHandle(process_), 1) != 0;
    Reap(INFINITE);
  }
  if (input_ != nullptr) ::CloseHandle(AsHandle(input_));
  if (process_ != nullptr) ::CloseHandle(AsHandle(process_));
}

bool Child::Send(std::string_view bytes) const {
  if (input_ == nullptr) return false;
  while (!bytes.empty()) {
    DWORD n = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1 << 16));
    if (!::WriteFile(AsHandle(input_), bytes.data(), chunk, &n, nullptr) || n == 0) return false;
    bytes.remove_prefix(n);
  }
  return true;
}

void Child::CloseInput() {
  if (input_ != nullptr) ::CloseHandle(AsHandle(input_));
  input_ = nullptr;
}

bool Child::Reap(uint32_t ms) {
  if (reaped_) return true;
  if (process_ == nullptr) return false;
  if (::WaitForSingleObject(AsHandle(process_), ms) != WAIT_OBJECT_0) return false;
  DWORD code = 0;
  ::GetExitCodeProcess(AsHandle(process_), &code);
  exitCode_ = code;
  reaped_ = true;
  end_ = Clock::now();
  return true;
}

Outcome Child::Finish(milliseconds timeout) {
  Outcome o;
  if (process_ == nullptr) return o;
  o.finished = Reap(Milliseconds(timeout));
  if (!o.finished) {
    // It may end by itself just before: TerminateProcess then fails, and the
    // code it left is its own.
    terminated_ = ::TerminateProcess(AsHandle(process_), 1) != 0;
    Reap(INFINITE);
  }
  o.exited = !terminated_;
  o.status = o.exited ? static_cast<int>(exitCode_) : -1;
  o.output = Output();
  return o;
}

std::unique_ptr<Child> Spawn(const std::vector<std::string>& argv, const SpawnOptions& opt) {
  auto c = std::make_unique<Child>();
  c->log_ = opt.log;
  if (argv.empty()) {
    ADD_FAILURE() << "no program to start";
    return c;
  }
  // What could not be done, with the system's reason for `error`.
  auto fail = [&](DWORD error, const std::string& what) {
    ADD_FAILURE() << argv[0] << ": " << what << ": " << win::ReasonForWindowsError(error);
    return std::move(c);
  };

  // The child's ends, inheritable; this process's copies are closed once
  // the child has them.
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  OwnedHandle in, out, err;
  if (opt.input == Input::Pipe) {
    HANDLE writeEnd = nullptr;
    if (!::CreatePipe(in.out(), &writeEnd, &inherit, 0))
      return fail(::GetLastError(), "cannot make a pipe");
    c->input_ = writeEnd;
    if (!::SetHandleInformation(writeEnd, HANDLE_FLAG_INHERIT, 0))
      return fail(::GetLastError(), "cannot keep the pipe's end");
  } else {
    in.reset(::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                           OPEN_EXISTING, 0, nullptr));
    if (in.get() == nullptr) return fail(::GetLastError(), "cannot open NUL");
  }
  const std::string logName = opt.log.string(), errLogName = opt.errLog.string();
  out.reset(OutputFile(opt.log));
  if (out.get() == nullptr) return fail(::GetLastError(), "cannot make " + logName);
  if (!opt.errLog.empty()) {
    err.reset(OutputFile(opt.errLog));
    if (err.get() == nullptr) return fail(::GetLastError(), "cannot make " + errLogName);
  }
  const HANDLE errHandle = err.get() != nullptr ? err.get() : out.get();

  // Only these handles go to the child, not whatever else of this process
  // is inheritable at the moment (another child's pipe, say).
  HANDLE handed[3] = {in.get(), out.get(), errHandle};
  const DWORD handedCount = errHandle == out.get() ? 2 : 3;
  SIZE_T listSize = 0;
  ::InitializeProcThreadAttributeList(nullptr, 1, 0, &listSize);
  std::vector<unsigned char> listBytes(listSize);
  auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(listBytes.data());
  if (!::InitializeProcThreadAttributeList(list, 1, 0, &listSize))
    return fail(::GetLastError(), "cannot make the attribute list");
  struct ListEnd {
    LPPROC_THREAD_ATTRIBUTE_LIST list;
    ~ListEnd() { ::DeleteProcThreadAttributeList(list); }
  } listEnd{list};
  if (!::UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handed,
                                   handedCount * sizeof(HANDLE), nullptr, nullptr))
    return fail(::GetLastError(), "cannot list the handles for the child");

  STARTUPINFOEXW si{};
  si.StartupInfo.cb = sizeof si;
  si.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  si.StartupInfo.hStdInput = in.get();
  si.StartupInfo.hStdOutput = out.get();
  si.StartupInfo.hStdError = errHandle;
  si.lpAttributeList = list;

  const std::wstring program = fs::absolute(fs::path(win::Widen(argv[0]))).make_preferred();
  std::wstring commandLine = CommandLine(argv);
  const std::wstring dir = opt.dir.empty() ? std::wstring() : opt.dir.wstring();
  std::wstring environment = opt.env.empty() ? std::wstring() : EnvironmentBlock(opt.env);

  PROCESS_INFORMATION pi{};
  c->start_ = Clock::now();
  // No console at all: the program's standard handles are the files and the
  // pipe above, as in a board's script that redirects them. A console of
  // its own, even without a window, comes with a console host process
  // (under wine the input pipe of a child with one still took bytes after
  // the child had ended, and each start took longer).
  const DWORD flags = EXTENDED_STARTUPINFO_PRESENT | CREATE_UNICODE_ENVIRONMENT | DETACHED_PROCESS;
  // A start can fail with ERROR_INTERNAL_ERROR when the new process dies
  // while it is being set up, before any of the program runs (wine reports
  // so when dozens start at once on a loaded machine); such a start is made
  // again, a few times.
  constexpr int kStarts = 5;
  for (int start = 1;; ++start) {
    if (::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, flags,
                         environment.empty() ? nullptr : environment.data(),
                         dir.empty() ? nullptr : dir.c_str(), &si.StartupInfo, &pi))
      break;
    const DWORD error = ::GetLastError();
    if (error != ERROR_INTERNAL_ERROR || start == kStarts)
      return fail(error, "cannot start the program");
  }
  ::CloseHandle(pi.hThread);
  c->process_ = pi.hProcess;
  c->pid_ = pi.dwProcessId;
  return c;
}

}  // namespace qz::proc
