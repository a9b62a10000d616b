// The game directory on a Windows file system: wide-character paths, names
// matched without regard to case by the file system itself, positioned
// reads and writes, replacement by MoveFileExW. Windows keeps no owner or
// mode bits the programs would carry: a new file takes the permissions its
// directory hands down.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "platform/handle_table.h"
#include "platform/process.h"
#include "platform/scoped_handle.h"
#include "platform/windows/error_codes.h"
#include "platform/windows/system_error.h"

namespace qz {

namespace {

using win::RaiseWindowsError;

// A file's HANDLE closed when its guard goes, unless released.
struct FileHandleTraits {
  using Native = HANDLE;
  static HANDLE None() { return INVALID_HANDLE_VALUE; }
  static void Close(HANDLE h) {
    const DWORD err = GetLastError();
    CloseHandle(h);
    SetLastError(err);
  }
};
using ScopedFile = ScopedHandle<FileHandleTraits>;

// Decides whether Resolve leaves the root out. A leading slash of either kind is enough, and so is
// a colon as the second character, whether or not a slash follows it.
bool IsAbsolute(std::string_view name) {
  if (name.empty()) return false;
  if (name.front() == '/' || name.front() == '\\') return true;
  return name.size() >= 2 && name[1] == ':';
}

// Every handle lets other openers read, write and rename, as a POSIX file
// does: the programs' own replacement of a file they still hold open works.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Sets the end of the file directly, without moving a file pointer. A length beyond the present
// end extends the file; a shorter one cuts it. On false the reason is in GetLastError.
bool SetLength(HANDLE h, uint64_t length) {
  FILE_END_OF_FILE_INFO info{};
  info.EndOfFile.QuadPart = static_cast<LONGLONG>(length);
  return SetFileInformationByHandle(h, FileEndOfFileInfo, &info, sizeof info) != 0;
}

class WindowsFiles final : public Files {
 public:
  // Brings the root into the form Resolve relies on: never empty, backslashes only, no needless
  // closing slash.
  explicit WindowsFiles(std::string root) : root_(std::move(root)) {
    if (root_.empty()) root_ = ".";
    for (char& c : root_)
      if (c == '/') c = '\\';
    // "data\\" loses its closing slashes, but "C:\" keeps its one, because "C:" alone means the
    // current directory of that drive. A lone "\" stays as well.
    while (root_.size() > 1 && root_.back() == '\\' && root_[root_.size() - 2] != ':')
      root_.pop_back();
  }

  ~WindowsFiles() override {
    handles_.CloseAll([](HANDLE h) { CloseHandle(h); });
    UnlockRun();
  }

  // A named mutex made from the directory's full path, upper-cased (the
  // file system ignores case): nothing is left in the directory, and the
  // system gives the mutex up when the process ends, however it ends (the
  // next owner then sees it abandoned, and takes it all the same).
  bool TryLockRun() override {
    CheckForStopSignal();
    if (runMutex_ != nullptr) return true;
    const ErrorPlace place = FilePlace({}, FileOp::Open);
    const std::wstring dir = win::Widen(root_);
    std::wstring full(MAX_PATH, L'\0');
    DWORD n = GetFullPathNameW(dir.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (n >= full.size()) {
      full.resize(n + 1);
      n = GetFullPathNameW(dir.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    }
    if (n == 0) RaiseWindowsError(GetLastError(), place, root_, "cannot find the game's directory");
    full.resize(n);
    while (full.size() > 3 && full.back() == L'\\') full.pop_back();
    CharUpperBuffW(full.data(), static_cast<DWORD>(full.size()));
    uint64_t hash = 1469598103934665603ull;  // FNV-1a over the UTF-16 units
    for (wchar_t c : full) {
      hash ^= static_cast<uint16_t>(c);
      hash *= 1099511628211ull;
    }
    wchar_t name[64];
    std::swprintf(name, 64, L"Global\\QZRUN-%016llX", static_cast<unsigned long long>(hash));
    // A mutex is its owner thread's however often it waits on it: within
    // one process, a second Files on the same game is refused here.
    {
      const std::lock_guard<std::mutex> guard(HeldHereMutex());
      if (HeldHere().count(name) != 0) return false;
    }
    HANDLE mutex = CreateMutexW(nullptr, FALSE, name);
    if (mutex == nullptr) {
      const DWORD err = GetLastError();
      if (err == ERROR_ACCESS_DENIED) return false;  // another user's run holds it
      RaiseWindowsError(err, place, root_, "cannot lock the game's directory");
    }
    const DWORD wait = WaitForSingleObject(mutex, 0);
    if (wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED) {
      runMutex_ = mutex;
      runMutexName_ = name;
      const std::lock_guard<std::mutex> guard(HeldHereMutex());
      HeldHere().insert(runMutexName_);
      return true;
    }
    CloseHandle(mutex);
    return false;
  }

  void UnlockRun() override {
    if (runMutex_ == nullptr) return;
    ReleaseMutex(runMutex_);
    CloseHandle(runMutex_);
    runMutex_ = nullptr;
    const std::lock_guard<std::mutex> guard(HeldHereMutex());
    HeldHere().erase(runMutexName_);
  }

  bool Exists(std::string_view name) override { return ExistsAsLooked(name, Look(name)); }

  // By the name's attributes, without opening the file: a file another
  // node is making (a lock it holds open alone) is seen as there.
  FileLook Look(std::string_view name) override {
    CheckForStopSignal();
    const std::wstring path = Resolve(name);
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
      const DWORD err = GetLastError();
      if (err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND || err == ERROR_INVALID_NAME)
        return {};
      return {FileLookKind::Unreadable, win::ReasonForWindowsError(err)};
    }
    if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0)
      return {FileLookKind::NotRegular, std::string(kNotRegularReason)};
    return {FileLookKind::Readable, {}};
  }

  FileHandle Open(std::string_view name, OpenMode mode, uint32_t recordSize,
                  Permissions perms) override {
    (void)perms;  // no mode bits: the directory's inherited permissions
    CheckForStopSignal();
    DWORD access = GENERIC_READ | GENERIC_WRITE;
    DWORD disposition = OPEN_EXISTING;
    switch (mode) {
      case OpenMode::ReadOnly: access = GENERIC_READ; break;
      case OpenMode::ReadWrite: break;
      case OpenMode::CreateTruncate: disposition = OPEN_ALWAYS; break;
      case OpenMode::CreateExclusive: disposition = CREATE_NEW; break;
    }
    const ErrorPlace place = FilePlace(name, OpenOp(mode));
    const std::string action(OpenAction(mode));
    const std::wstring path = Resolve(name);
    // A directory under the name is refused as such, not as a denial.
    if (const DWORD a = GetFileAttributesW(path.c_str());
        a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) != 0)
      RaiseNotRegular(place, name, action);
    HANDLE h = CreateFileW(path.c_str(), access, kShareAll, nullptr, disposition,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) RaiseWindowsError(GetLastError(), place, name, action);
    ScopedFile file(h);
    if (!IsRegular(h)) RaiseNotRegular(place, name, action);
    if (mode == OpenMode::CreateTruncate && !SetLength(h, 0))
      RaiseWindowsError(GetLastError(), place, name, action);
    const FileHandle added = handles_.Add(h, name, recordSize);
    file.Release();  // the table holds it now
    return added;
  }

  // Reads until the buffer is full or the file ends, and returns the bytes obtained. With a
  // 100-byte file, 20 bytes asked for at offset 90 give 10: the next pass starts at 100 and finds
  // the end. An error raises even when earlier passes read something, and its place is that of the
  // starting offset.
  size_t ReadSome(FileHandle h, uint64_t offset, std::span<uint8_t> out) override {
    CheckForStopSignal();
    const Entry& e = Get(h, FileOp::Read, offset);
    size_t done = 0;
    while (done < out.size()) {
      OVERLAPPED at = Overlapped(offset + done);
      const DWORD want = Chunk(out.size() - done);
      DWORD n = 0;
      if (!ReadFile(e.Handle, out.data() + done, want, &n, &at)) {
        const DWORD err = GetLastError();
        if (err == win::kErrorHandleEof) break;  // at or past the end: nothing more
        RaiseWindowsError(err, PlaceOf(h, FileOp::Read, offset), e.Name);
      }
      if (n == 0) break;
      done += n;
    }
    return done;
  }

  void Write(FileHandle h, uint64_t offset, std::span<const uint8_t> data) override {
    CheckForStopSignal();
    const Entry& e = Get(h, FileOp::Write, offset);
    // What a failed write added past the old end of the file is cut off
    // again, so that a line or record is never left half-appended.
    LARGE_INTEGER before{};
    const bool sized = GetFileSizeEx(e.Handle, &before) != 0;
    size_t done = 0;
    while (done < data.size()) {
      OVERLAPPED at = Overlapped(offset + done);
      DWORD n = 0;
      if (WriteFile(e.Handle, data.data() + done, Chunk(data.size() - done), &n, &at) && n > 0) {
        done += n;
        continue;
      }
      // The code is taken before SetLength below, whose own system call may change the last error.
      // A write that moves no bytes and leaves no error counts as a full disk.
      const DWORD err = n == 0 && GetLastError() == 0 ? win::kErrorDiskFull : GetLastError();
      // Only growth is undone. If a file of 100 bytes takes 30 bytes at offset 80 before the
      // failure, 110 exceeds 100 and the file is cut back to 100; bytes 80 to 99 keep the new
      // data. When the old size could not be read, nothing is cut.
      if (done > 0 && sized && offset + done > static_cast<uint64_t>(before.QuadPart))
        SetLength(e.Handle, static_cast<uint64_t>(before.QuadPart));
      RaiseWindowsError(err, PlaceOf(h, FileOp::Write, offset), e.Name);
    }
  }

  uint64_t Length(FileHandle h) override {
    CheckForStopSignal();
    const Entry& e = Get(h, FileOp::Length, 0);
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(e.Handle, &size))
      RaiseWindowsError(GetLastError(), PlaceOf(h, FileOp::Length, 0), e.Name);
    return static_cast<uint64_t>(size.QuadPart);
  }

  void Truncate(FileHandle h, uint64_t length) override {
    CheckForStopSignal();
    const Entry& e = Get(h, FileOp::Truncate, length);
    if (!SetLength(e.Handle, length))
      RaiseWindowsError(GetLastError(), PlaceOf(h, FileOp::Truncate, length), e.Name);
  }

  void Sync(FileHandle h) override {
    CheckForStopSignal();
    const Entry& e = Get(h, FileOp::Sync, 0);
    if (FlushFileBuffers(e.Handle)) return;
    const DWORD err = GetLastError();
    if (err == ERROR_INVALID_FUNCTION) return;  // a device that cannot flush has nothing to flush
    RaiseWindowsError(err, PlaceOf(h, FileOp::Sync, 0), e.Name);
  }

  void Close(FileHandle h) override {
    CheckForStopSignal();
    (void)Get(h, FileOp::Close, 0);
    const ErrorPlace place = PlaceOf(h, FileOp::Close, 0);
    const Entry e = *handles_.Release(h);
    if (!CloseHandle(e.Handle)) RaiseWindowsError(GetLastError(), place, e.Name);
  }

  void Rename(std::string_view from, std::string_view to) override {
    CheckForStopSignal();
    const ErrorPlace place = FilePlace(from, FileOp::Rename);
    const std::wstring src = Resolve(from);
    const std::wstring dst = Resolve(to);
    // Write-through: the rename is on the disk when the call returns. A
    // folder is moved without replacing (MoveFileExW refuses that flag for
    // one).
    const DWORD attrs = GetFileAttributesW(src.c_str());
    const bool folder = attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY);
    const DWORD flags =
        folder ? MOVEFILE_WRITE_THROUGH : MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;
    if (!MoveFileExW(src.c_str(), dst.c_str(), flags))
      RaiseWindowsError(GetLastError(), place, from, "cannot rename to " + std::string(to));
  }

  void SyncDirectory(std::string_view name) override {
    // Windows has no flush of a directory's names; the renames are written
    // through (Rename), and NTFS journals the creation and removal of names.
    CheckForStopSignal();
    const std::wstring dir = DirectoryOf(name);
    const DWORD attrs = GetFileAttributesW(dir.c_str());
    if (attrs == INVALID_FILE_ATTRIBUTES)
      RaiseWindowsError(GetLastError(), FilePlace(name, FileOp::Sync), name);
  }

  void Remove(std::string_view name) override {
    CheckForStopSignal();
    const ErrorPlace place = FilePlace(name, FileOp::Delete);
    const std::wstring path = Resolve(name);
    if (!DeleteFileW(path.c_str())) RaiseWindowsError(GetLastError(), place, name);
  }

  void CarryOwnerAndMode(std::string_view from, std::string_view to, Permissions perms) override {
    // Nothing to carry: no mode bits, and a new file already has the
    // permissions its directory hands down, as the old one had. Both must
    // still exist.
    (void)perms;
    CheckForStopSignal();
    if (GetFileAttributesW(Resolve(from).c_str()) == INVALID_FILE_ATTRIBUTES)
      RaiseWindowsError(GetLastError(), FilePlace(from, FileOp::Permissions), from);
    if (GetFileAttributesW(Resolve(to).c_str()) == INVALID_FILE_ATTRIBUTES)
      RaiseWindowsError(GetLastError(), FilePlace(to, FileOp::Permissions), to);
  }

  void RequireWritable(std::string_view name) override {
    CheckForStopSignal();
    const ErrorPlace place = FilePlace(name, FileOp::Open);
    const std::wstring path = Resolve(name);
    const DWORD attrs = GetFileAttributesW(path.c_str());
    if (attrs == INVALID_FILE_ATTRIBUTES) return;  // nothing to overwrite
    if (attrs & FILE_ATTRIBUTE_DIRECTORY) RaiseNotRegular(place, name, "cannot open for writing");
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      const DWORD err = GetLastError();
      if (err == win::kErrorFileNotFound) return;  // gone meanwhile
      RaiseWindowsError(err, place, name, "cannot open for writing");
    }
    CloseHandle(h);
  }

  // By the name's attributes: a read-only file refuses writing. The
  // folder's and the file's access lists are not looked at; an open would
  // judge them.
  std::string AccessRefused(std::string_view name, bool write) override {
    CheckForStopSignal();
    const DWORD a = GetFileAttributesW(Resolve(name).c_str());
    if (a == INVALID_FILE_ATTRIBUTES) return win::ReasonForWindowsError(GetLastError());
    if (write && (a & FILE_ATTRIBUTE_READONLY) != 0)
      return win::ReasonForWindowsError(win::kErrorAccessDenied);
    return {};
  }

  void CloseQuietly(FileHandle h) noexcept override {
    if (const std::optional<Entry> e = handles_.Release(h)) CloseHandle(e->Handle);
  }

  [[nodiscard]] ErrorPlace PlaceOf(FileHandle h, FileOp op, uint64_t offset) const override {
    return handles_.PlaceOf(h, op, offset);
  }

  [[nodiscard]] std::string NameOf(FileHandle h) const override { return handles_.NameOf(h); }

  // Gives the time in the system's current time zone, or an empty string when a step fails. The
  // text normally takes 19 characters and a terminator, well within the buffer.
  std::string LastWrittenText(std::string_view name) override {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(Resolve(name).c_str(), GetFileExInfoStandard, &data)) return {};
    SYSTEMTIME utc{}, local{};
    if (!FileTimeToSystemTime(&data.ftLastWriteTime, &utc)) return {};
    if (!SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local)) return {};
    char text[32];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", local.wYear, local.wMonth,
                  local.wDay, local.wHour, local.wMinute, local.wSecond);
    return text;
  }

  std::optional<int64_t> LastWrittenSeconds(std::string_view name) override {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(Resolve(name).c_str(), GetFileExInfoStandard, &data))
      return std::nullopt;
    ULARGE_INTEGER t{};
    t.LowPart = data.ftLastWriteTime.dwLowDateTime;
    t.HighPart = data.ftLastWriteTime.dwHighDateTime;
    // 100 ns steps since 1601 to seconds since 1970.
    return static_cast<int64_t>(t.QuadPart / 10000000ull) - 11644473600ll;
  }

  // LockFileEx on one byte far past the end: Windows' locks are mandatory,
  // so the file's own bytes stay readable to the game and to QZVIEW. The
  // lock belongs to the handle and goes with it.
  bool TryLock(FileHandle h) override {
    CheckForStopSignal();
    const Entry& e = Get(h, FileOp::Open, 0);
    OVERLAPPED at = Overlapped(kLockOffset);
    if (LockFileEx(e.Handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at))
      return true;
    const DWORD err = GetLastError();
    if (err == ERROR_LOCK_VIOLATION || err == ERROR_IO_PENDING) return false;
    RaiseWindowsError(err, PlaceOf(h, FileOp::Open, 0), e.Name, "cannot lock");
  }

  bool LockedElsewhere(FileHandle h) override {
    CheckForStopSignal();
    const Entry& e = Get(h, FileOp::Open, 0);
    OVERLAPPED at = Overlapped(kLockOffset);
    // Windows cannot ask: the lock is tried and, when taken, given back.
    if (LockFileEx(e.Handle, LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
      OVERLAPPED again = Overlapped(kLockOffset);
      UnlockFileEx(e.Handle, 0, 1, 0, &again);
      return false;
    }
    const DWORD err = GetLastError();
    if (err == ERROR_LOCK_VIOLATION || err == ERROR_IO_PENDING) return true;
    RaiseWindowsError(err, PlaceOf(h, FileOp::Open, 0), e.Name, "cannot test the lock of");
  }

  void MakeFolder(std::string_view name) override {
    CheckForStopSignal();
    if (!CreateDirectoryW(Resolve(name).c_str(), nullptr))
      RaiseWindowsError(GetLastError(), FilePlace(name, FileOp::Create), name,
                        "cannot make the folder");
  }

  std::optional<std::vector<std::string>> ListFolder(std::string_view directory) override {
    CheckForStopSignal();
    const std::wstring pattern = Resolve(directory) + L"\\*";
    WIN32_FIND_DATAW found{};
    HANDLE find = FindFirstFileW(pattern.c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) {
      if (GetLastError() == ERROR_FILE_NOT_FOUND) return std::vector<std::string>{};
      return std::nullopt;
    }
    std::vector<std::string> names;
    do {
      const std::wstring n = found.cFileName;
      if (n != L"." && n != L"..") names.push_back(win::Narrow(n));
    } while (FindNextFileW(find, &found));
    FindClose(find);
    return names;
  }

  void RemoveFolder(std::string_view name) override {
    CheckForStopSignal();
    if (!RemoveDirectoryW(Resolve(name).c_str()))
      RaiseWindowsError(GetLastError(), FilePlace(name, FileOp::Delete), name,
                        "cannot remove the folder");
  }

 private:
  using Entry = HandleTable<HANDLE>::Entry;

  // The file type is asked first because device names such as NUL open successfully but are not
  // disk files. If the information call fails, the handle counts as not regular.
  static bool IsRegular(HANDLE h) {
    if (GetFileType(h) != FILE_TYPE_DISK) return false;
    BY_HANDLE_FILE_INFORMATION info{};
    return GetFileInformationByHandle(h, &info) &&
           (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  }

  static constexpr uint64_t kLockOffset = uint64_t{1} << 40;

  // Carries the position within each call, so reads and writes do not depend on a shared file
  // pointer. Offset 0x100000010 splits into a high half of 1 and a low half of 0x10.
  static OVERLAPPED Overlapped(uint64_t offset) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return at;
  }

  // ReadFile and WriteFile take a 32-bit count, so a larger buffer is passed in pieces of at most
  // 1 GiB and the callers loop over the rest.
  static DWORD Chunk(size_t left) {
    return left > (1u << 30) ? (1u << 30) : static_cast<DWORD>(left);
  }

  // The entry of an open handle; ERROR_INVALID_HANDLE for any other.
  Entry& Get(FileHandle h, FileOp op, uint64_t offset) {
    if (Entry* e = handles_.Find(h)) return *e;
    RaiseWindowsError(win::kErrorInvalidHandle, FilePlace({}, op, offset),
                      "a file that is not open");
  }

  // The path of a name: relative to the game directory unless absolute;
  // either slash separates. The file system matches names without regard
  // to letter case, and a new file keeps the name as spelled.
  [[nodiscard]] std::wstring Resolve(std::string_view name) const {
    std::string path;
    if (IsAbsolute(name)) {
      path = std::string(name);
    } else {
      path = root_;
      if (path.back() != '\\') path += '\\';
      path += name;
    }
    for (char& c : path)
      if (c == '/') c = '\\';
    return win::Widen(path);
  }

  [[nodiscard]] std::wstring DirectoryOf(std::string_view name) const {
    std::wstring path = Resolve(name);
    const auto slash = path.rfind(L'\\');
    if (slash == std::wstring::npos) return L".";
    if (slash == 0 || (slash == 2 && path[1] == L':')) return path.substr(0, slash + 1);
    return path.substr(0, slash);
  }

  std::string root_;
  HandleTable<HANDLE> handles_;
  HANDLE runMutex_ = nullptr;
  std::wstring runMutexName_;
  // The run locks this process holds, by their mutex's name.
  static std::set<std::wstring>& HeldHere() {
    static std::set<std::wstring> held;
    return held;
  }
  static std::mutex& HeldHereMutex() {
    static std::mutex m;
    return m;
  }
};

}  // namespace

// The root is kept as text, so a relative one such as "." follows the process's current directory
// at each call.
std::unique_ptr<Files> MakeSystemFiles(std::string rootDirectory) {
  return std::make_unique<WindowsFiles>(std::move(rootDirectory));
}

}  // namespace qz
