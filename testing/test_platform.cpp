/*
 * Builds a platform for a test from scripted parts, with its files in a temporary directory or in
 * memory, and gives the test its own way to those files. The file helpers branch on memory_: when
 * set, they use the directory in memory; when null, they go to the real directory without passing
 * through the Files object. EndOf and EndInChild run a function and hand back the RunEnd it
 * raised. Where fork exists, EndInChild does so in a child process, so that a change such as
 * BecomeOrdinaryUser's stays there.
 */
#include "testing/test_platform.h"

#ifndef _WIN32
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "platform/text.h"

namespace qz {

// Turns a raised RunEnd into a return value; nullopt means f returned normally. Exceptions of
// other types pass through.
std::optional<RunEnd> EndOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const RunEnd& end) {
    return end;
  }
  return std::nullopt;
}

#ifndef _WIN32

namespace {

// write may take fewer bytes than asked, so the loop goes on from done. A call interrupted by a
// signal is tried again.
bool WriteWhole(int fd, const char* data, size_t size) {
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Everything until end of file.
std::string ReadToEnd(int fd) {
  std::string out;
  char chunk[4096];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    // 0 is end of file, which a pipe reports once all its write ends are closed.
    if (n <= 0) break;
    out.append(chunk, static_cast<size_t>(n));
  }
  return out;
}

// The report of a child of EndInChild: a marker byte ('N' nothing raised,
// 'E' a RunEnd), then for 'E' the kind, the code, the place, and the detail,
// the action and the reason, each ended by a 0 byte.
constexpr size_t kEndHeader = 1 + 1 + 2 + 2 + 2;

std::string EncodeEnd(const std::optional<RunEnd>& end) {
  if (!end) return "N";
  std::string out = "E";
  out += static_cast<char>(end->Kind);
  // Two bytes each, low byte first, as Word reads them: code 101 goes out as 0x65, 0x00.
  for (uint16_t v : {end->Code, end->Place.Segment, end->Place.Offset}) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>(v >> 8);
  }
  // The 0 byte is the only mark between the texts, so they must not contain one themselves.
  // EndInChild reads them back in this same order.
  for (const std::string* text : {&end->Detail, &end->Action, &end->Reason}) {
    out += *text;
    out += '\0';
  }
  return out;
}

// The inner casts stop bytes from 0x80 up being sign-extended where char is signed: 0x90, 0x01
// gives 0x0190, which is 400.
uint16_t Word(const std::string& s, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(s[at]) | static_cast<uint8_t>(s[at + 1]) << 8);
}

}  // namespace

// Forks, runs f in the child and reads its report through a pipe. What f changes in memory is lost
// with the child; just the RunEnd comes back. A child that dies by a signal or exits with a status
// other than 0 makes this throw.
std::optional<RunEnd> EndInChild(const std::function<void()>& f) {
  int fds[2];
  if (::pipe(fds) != 0)
    throw std::runtime_error(std::string("EndInChild: pipe: ") + std::strerror(errno));
  const pid_t pid = ::fork();
  if (pid < 0) {
    // Saved at once, because the two close calls may change errno.
    const int err = errno;
    ::close(fds[0]);
    ::close(fds[1]);
    throw std::runtime_error(std::string("EndInChild: fork: ") + std::strerror(err));
  }
  if (pid == 0) {
    ::close(fds[0]);
    std::optional<RunEnd> end;
    try {
      f();
    } catch (const RunEnd& raised) {
      end = raised;
    }
    // The child leaves by _exit, so it runs no exit handlers and does not flush stdio buffers
    // copied from the parent.
    const std::string report = EncodeEnd(end);
    ::_exit(WriteWhole(fds[1], report.data(), report.size()) ? 0 : 2);
  }
  ::close(fds[1]);
  // The parent has closed its own write end, without which end of file would not come. Reading
  // must come before waitpid: a child whose report overfills the pipe blocks in write and could
  // not exit.
  const std::string report = ReadToEnd(fds[0]);
  ::close(fds[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
  if (WIFSIGNALED(status))
    throw std::runtime_error("EndInChild: the child ended by signal " +
                             std::to_string(WTERMSIG(status)));
  // Of the statuses set here, 2 means the report could not be written and 3 that
  // BecomeOrdinaryUser failed.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw std::runtime_error("EndInChild: the child could not set itself up (exit status " +
                             std::to_string(WEXITSTATUS(status)) + ")");
  if (report == "N") return std::nullopt;
  // Checked before the fixed fields are read by index: the header is 8 bytes, and the last Word
  // reads bytes 6 and 7.
  if (report.size() < kEndHeader || report[0] != 'E')
    throw std::runtime_error("EndInChild: the child's report is damaged");
  RunEnd end;
  end.Kind = static_cast<EndKind>(static_cast<uint8_t>(report[1]));
  end.Code = Word(report, 2);
  end.Place = {Word(report, 4), Word(report, 6)};
  size_t at = kEndHeader;
  for (std::string* text : {&end.Detail, &end.Action, &end.Reason}) {
    // An empty text is a lone 0 byte, so stop equals at and the result is an empty string.
    const size_t stop = report.find('\0', at);
    if (stop == std::string::npos)
      throw std::runtime_error("EndInChild: the child's report is damaged");
    *text = report.substr(at, stop - at);
    at = stop + 1;
  }
  return end;
}

// Meant to run inside EndInChild, since the process cannot become root again afterwards. Does
// nothing when it is not root to begin with.
void BecomeOrdinaryUser() {
  if (::geteuid() != 0) return;
  constexpr uid_t kNobody = 65534;
  constexpr gid_t kNogroup = 65534;
  // The groups must go first, because after setuid the process has no right to change them. A
  // failure ends the process, so that f does not go on with root's rights.
  if (::setgroups(0, nullptr) != 0 || ::setgid(kNogroup) != 0 || ::setuid(kNobody) != 0) ::_exit(3);
  if (::geteuid() == 0) ::_exit(3);
}

// mkdtemp makes the directory with mode 0700, so a child that has become an ordinary user could
// not enter it without this.
void TestPlatform::OpenDirectoryToEveryone() const {
  if (::chmod(Dir().c_str(), 0777) != 0)
    throw std::runtime_error("cannot open " + dir_ + " to everyone: " + std::strerror(errno));
}

void TestPlatform::WriteFileInDirectory(const std::string& name, const std::string& bytes) const {
  const std::string path = PathOf(name);
  // An existing file is emptied but keeps its mode; 0644, less the umask, applies to a new one.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) throw std::runtime_error("cannot create " + path + ": " + std::strerror(errno));
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int err = errno;
      ::close(fd);
      throw std::runtime_error("cannot write " + path + ": " + std::strerror(err));
    }
    done += static_cast<size_t>(n);
  }
  ::close(fd);
}

std::string TestPlatform::ReadFileInDirectory(const std::string& name) const {
  const int fd = ::open(PathOf(name).c_str(), O_RDONLY | O_CLOEXEC);
  // A file that cannot be opened reads as empty; HasInDirectory tells a missing file from an empty
  // one.
  if (fd < 0) return {};
  std::string out = ReadToEnd(fd);
  ::close(fd);
  return out;
}

bool TestPlatform::HasInDirectory(const std::string& name) const {
  struct stat st {};
  // lstat does not follow links, so a symbolic link counts as present even when its target is
  // missing.
  return ::lstat(PathOf(name).c_str(), &st) == 0;
}

#else  // Windows: no fork, no users to change to, no mode bits.

// Runs f in this process: the tests run there as an ordinary user already
// (scripts/wine-session.sh), and nothing that a child would change for
// itself (limits, identity) exists on Windows.
std::optional<RunEnd> EndInChild(const std::function<void()>& f) { return EndOf(f); }

void BecomeOrdinaryUser() {}

// Dir is called for its check: it throws when the files are in memory.
void TestPlatform::OpenDirectoryToEveryone() const { (void)Dir(); }

void TestPlatform::WriteFileInDirectory(const std::string& name, const std::string& bytes) const {
  const std::string path = PathOf(name);
  std::ofstream out(std::filesystem::u8path(path), std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot create " + path);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closed before the check, because buffered bytes may fail to be written only when close flushes
  // them.
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string TestPlatform::ReadFileInDirectory(const std::string& name) const {
  std::ifstream in(std::filesystem::u8path(PathOf(name)), std::ios::binary);
  if (!in) return {};
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// An entry spelled exactly so, as on a file system that tells letter case
// apart: the file system itself would answer for any case.
bool TestPlatform::HasInDirectory(const std::string& name) const {
  namespace fs = std::filesystem;
  const fs::path path = fs::u8path(PathOf(name));
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(path.parent_path(), ec)) {
    if (e.path().filename() == path.filename()) return true;
  }
  return false;
}

#endif

// Members are built in the order the class declares them, so temp_ must be declared before dir_,
// dir_ before files, and the parts before platform_.
TestPlatform::TestPlatform(ClockReading start, FilesIn where)
    : temp_(where == FilesIn::Directory ? std::make_unique<TemporaryDirectory>("qz-test")
                                        : nullptr),
      dir_(temp_ ? temp_->Text() : std::string()),
      files(temp_ ? MakeSystemFiles(dir_) : std::make_unique<MemoryFiles>()),
      clock(start),
      platform_{*files, clock, random, screen, keys} {
  // The cast holds because files was made as a MemoryFiles whenever temp_ is null. files stays the
  // owner; memory_ is a plain pointer to the same object.
  if (!temp_) memory_ = static_cast<MemoryFiles*>(files.get());
}

TestPlatform::~TestPlatform() = default;

const std::string& TestPlatform::Dir() const {
  // dir_ is empty in this case, so a path built from it would not lead to the test's files.
  if (memory_) throw std::logic_error("TestPlatform: the files are in memory, in no directory");
  return dir_;
}

namespace {

// A file in memory of that name spelled exactly so.
bool HasSpelled(const MemoryFiles& memory, const std::string& name) {
  // Get matches names in any letter case, so the spelling is compared here to make memory act like
  // a directory that tells case apart.
  for (const std::string& n : memory.Names())
    if (n == name) return true;
  return false;
}

}  // namespace

void TestPlatform::WriteFile(const std::string& name, const std::string& bytes) const {
  if (memory_)
    memory_->Put(name, bytes);
  else
    WriteFileInDirectory(name, bytes);
}

std::string TestPlatform::ReadFile(const std::string& name) const {
  if (!memory_) return ReadFileInDirectory(name);
  return HasSpelled(*memory_, name) ? memory_->Get(name).value_or("") : std::string();
}

bool TestPlatform::Has(const std::string& name) const {
  return memory_ ? HasSpelled(*memory_, name) : HasInDirectory(name);
}

void TestPlatform::RemoveFile(const std::string& name) const {
  // A missing name is no error. In memory this also protects a file spelled differently, which
  // Remove would match.
  if (!Has(name)) return;
  if (memory_) {
    memory_->Remove(name);
    return;
  }
  std::error_code ec;
  std::filesystem::remove(PathOf(name), ec);
  if (ec) throw std::runtime_error("cannot remove " + PathOf(name) + ": " + ec.message());
}

// Takes a snapshot keyed by name as spelled, so two states of the directory can be compared with
// ==.
std::map<std::string, std::string> TestPlatform::Contents() const {
  std::map<std::string, std::string> out;
  if (memory_) {
    for (const std::string& name : memory_->Names()) out[name] = memory_->Get(name).value_or("");
    return out;
  }
  for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
    const std::string name = entry.path().filename().string();
    out[name] = ReadFileInDirectory(name);
  }
  return out;
}

std::optional<std::string> TestPlatform::FindFile(const std::string& name) const {
  if (memory_) return memory_->Get(name);
  // Both names are compared in upper case, to match any letter case as Get does in memory. Should
  // several entries match, the first one the iterator meets is read, and that order is
  // unspecified.
  const std::string want = UpperCaseText(name);
  for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
    const std::string spelled = entry.path().filename().string();
    if (UpperCaseText(spelled) == want) return ReadFileInDirectory(spelled);
  }
  return std::nullopt;
}

}  // namespace qz
