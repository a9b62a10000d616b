// The game directory on a POSIX file system.
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "platform/handle_table.h"
#include "platform/posix/errno_kind.h"
#include "platform/process.h"
#include "platform/scoped_handle.h"
#include "platform/text.h"

namespace qz {

namespace {

// The action defaults to the one of the place's operation.
[[noreturn]] void RaiseErrno(int err, ErrorPlace place, std::string_view name,
                             std::string action = {}) {
  RaiseSystemError(err, place, name, std::move(action));
}

// A descriptor closed when its guard goes, unless released.
struct DescriptorTraits {
  using Native = int;
  static int None() { return -1; }
  static void Close(int fd) {
    const int err = errno;
    ::close(fd);
    errno = err;
  }
};
using Descriptor = ScopedHandle<DescriptorTraits>;

class PosixFiles final : public Files {
 public:
  explicit PosixFiles(std::string root) : root_(std::move(root)) {
    if (root_.empty()) root_ = ".";
    while (root_.size() > 1 && root_.back() == '/') root_.pop_back();
  }

  ~PosixFiles() override {
    handles_.CloseAll([](int fd) { ::close(fd); });
    UnlockRun();
  }

  // flock on the directory itself: each PosixFiles opens it anew, so two
  // runs (or two in one process) exclude each other, and the lock goes with
  // the descriptor when the process ends.
  bool TryLockRun() override {
    CheckForStopSignal();
    if (runLockFd_ >= 0) return true;
    const ErrorPlace place = FilePlace({}, FileOp::Open);
    int fd;
    do {
      fd = ::open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) RaiseErrno(errno, place, root_, "cannot open the game's directory to lock it");
    Descriptor directory(fd);
    int rc;
    do {
      rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0 && errno == EWOULDBLOCK) return false;
    if (rc != 0) RaiseErrno(errno, place, root_, "cannot lock the game's directory");
    runLockFd_ = directory.Release();
    return true;
  }

  void UnlockRun() override {
    if (runLockFd_ < 0) return;
    ::close(runLockFd_);  // closing the descriptor drops its lock
    runLockFd_ = -1;
  }

  bool Exists(std::string_view name) override { return ExistsAsLooked(name, Look(name)); }

  FileLook Look(std::string_view name) override {
    CheckForStopSignal();
    const std::string path = Resolve(name);
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
      if (errno == ENOENT || errno == ENOTDIR) return {};
      return {FileLookKind::Unreadable, ReasonForErrno(errno)};
    }
    if (!S_ISREG(st.st_mode)) return {FileLookKind::NotRegular, std::string(kNotRegularReason)};
    // Only a regular file is opened, and without waiting: nothing here can
    // block on a FIFO put in its place meanwhile.
    int fd;
    do {
      CheckForStopSignal();
      fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
      if (errno == ENOENT) return {};
      return {FileLookKind::Unreadable, ReasonForErrno(errno)};
    }
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    ::close(fd);
    if (!regular) return {FileLookKind::NotRegular, std::string(kNotRegularReason)};
    return {FileLookKind::Readable, {}};
  }

  FileHandle Open(std::string_view name, OpenMode mode, uint32_t recordSize,
                  Permissions perms) override {
    CheckForStopSignal();
    int flags = O_CLOEXEC | O_NOCTTY;
    switch (mode) {
      case OpenMode::ReadOnly: flags |= O_RDONLY; break;
      case OpenMode::ReadWrite: flags |= O_RDWR; break;
      case OpenMode::CreateTruncate: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
      case OpenMode::CreateExclusive: flags |= O_RDWR | O_CREAT | O_EXCL; break;
    }
    const ErrorPlace place = FilePlace(name, OpenOp(mode));
    const std::string action(OpenAction(mode));
    bool existing = false;
    const std::string path = Resolve(name, &existing);
    if (mode == OpenMode::CreateExclusive && existing) RaiseErrno(EEXIST, place, name, action);
    const mode_t createMode = perms == Permissions::NoOthers ? 0660 : 0664;

    // A FIFO, socket, device or directory under the name is refused before
    // it is opened (opening a FIFO waits for its other end, a device's open
    // may act), and once more after the open, which never waits, in case one
    // was put there in between.
    struct stat st {};
    if (existing && ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
      RaiseNotRegular(place, name, action);
    int fd;
    do {
      CheckForStopSignal();
      fd = ::open(path.c_str(), flags | O_NONBLOCK, createMode);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
      const int err = errno;
      if (mode == OpenMode::CreateTruncate || mode == OpenMode::CreateExclusive)
        RaiseIfDirectoryRefuses(err, place, name);
      RaiseErrno(err, place, name, action);
    }

    Descriptor file(fd);
    if (::fstat(fd, &st) != 0) RaiseErrno(errno, place, name, action);
    if (!S_ISREG(st.st_mode)) RaiseNotRegular(place, name, action);
    // A regular file never waits; the flag goes all the same, so that the
    // descriptor is an ordinary one.
    if (const int fl = ::fcntl(fd, F_GETFL); fl >= 0) (void)::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
    if (mode == OpenMode::CreateTruncate && perms == Permissions::NoOthers &&
        (st.st_mode & 0007) != 0 && ::fchmod(fd, st.st_mode & 07770) != 0)
      RaiseErrno(errno, place, name, action);
    if (!existing && mode != OpenMode::ReadOnly && mode != OpenMode::ReadWrite) {
      // Made by this call: as root, the directory's owner and group.
      if (const int err = GiveDirectoryOwner(fd, path, st); err != 0) {
        file.Close();
        ::unlink(path.c_str());
        RaiseErrno(err, place, name, action);
      }
    }
    const FileHandle h = handles_.Add(fd, name, recordSize);
    file.Release();  // the table holds it now
    return h;
  }

  size_t ReadSome(FileHandle h, uint64_t offset, std::span<uint8_t> out) override {
    CheckForStopSignal();
    const Entry& e = Get(h, FileOp::Read, offset);
    size_t done = 0;
    while (done < out.size()) {
      const ssize_t n = ::pread(e.Handle, out.data() + done, out.size() - done,
                                static_cast<off_t>(offset + done));
      if (n < 0) {
        if (errno == EINTR) {
          CheckForStopSignal();
          continue;
        }
        RaiseErrno(errno, PlaceOf(h, FileOp::Read, offset), e.Name);
      }
      if (n == 0) break;
      done += static_cast<size_t>(n);
    }
    return done;
  }

  void Write(FileHandle h, uint64_t offset, std::span<const uint8_t> data) override {
    CheckForStopSignal();
    const Entry& e = Get(h, FileOp::Write, offset);
    // A disk that fills up, or a file-size limit, can take part of a write
    // before refusing the rest. What the failed write added past the old end
    // of the file is cut off again, so that a line or record is never left
    // half-appended.
    struct stat before {};
    const bool sized = ::fstat(e.Handle, &before) == 0;
    size_t done = 0;
    while (done < data.size()) {
      const ssize_t n = ::pwrite(e.Handle, data.data() + done, data.size() - done,
                                 static_cast<off_t>(offset + done));
      if (n > 0) {
        done += static_cast<size_t>(n);
        continue;
      }
      if (n < 0 && errno == EINTR) continue;  // finish the record before a signal is acted on
      const int err = n < 0 ? errno : ENOSPC;
      if (done > 0 && sized && offset + done > static_cast<uint64_t>(before.st_size)) {
        int rc;
        do {
          rc = ::ftruncate(e.Handle, before.st_size);
        } while (rc != 0 && errno == EINTR);
      }
      RaiseErrno(err, PlaceOf(h, FileOp::Write, offset), e.Name);
    }
  }

  uint64_t Length(FileHandle h) override {
    CheckForStopSignal();
    const Entry& e = Get(h, FileOp::Length, 0);
    struct stat st {};
    if (::fstat(e.Handle, &st) != 0) RaiseErrno(errno, PlaceOf(h, FileOp::Length, 0), e.Name);
    return static_cast<uint64_t>(st.st_size);
  }

  void Truncate(FileHandle h, uint64_t length) override {
    CheckForStopSignal();
    const Entry& e = Get(h, FileOp::Truncate, length);
    int rc;
    do {
      CheckForStopSignal();
      rc = ::ftruncate(e.Handle, static_cast<off_t>(length));
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) RaiseErrno(errno, PlaceOf(h, FileOp::Truncate, length), e.Name);
  }

  void Sync(FileHandle h) override {
    CheckForStopSignal();
    const Entry& e = Get(h, FileOp::Sync, 0);
    if (::fdatasync(e.Handle) == 0) return;
    int err = errno;
    if (err == EINVAL && ::fsync(e.Handle) == 0) return;
    if (err == EINVAL) return;  // a file system that cannot sync has nothing to flush
    RaiseErrno(err, PlaceOf(h, FileOp::Sync, 0), e.Name);
  }

  void StartWriteBack(FileHandle h) noexcept override {
#ifdef __linux__
    if (const Entry* e = handles_.Find(h))
      (void)::sync_file_range(e->Handle, 0, 0, SYNC_FILE_RANGE_WRITE);
#else
    (void)h;
#endif
  }

  void Close(FileHandle h) override {
    CheckForStopSignal();
    (void)Get(h, FileOp::Close, 0);
    const ErrorPlace place = PlaceOf(h, FileOp::Close, 0);
    const Entry e = *handles_.Release(h);
    // On Linux the descriptor is gone even when close reports EINTR.
    if (::close(e.Handle) != 0 && errno != EINTR) RaiseErrno(errno, place, e.Name);
  }

  void Rename(std::string_view from, std::string_view to) override {
    CheckForStopSignal();
    const ErrorPlace place = FilePlace(from, FileOp::Rename);
    const std::string src = Resolve(from);
    const std::string dst = Resolve(to);
    if (::rename(src.c_str(), dst.c_str()) != 0) {
      const int err = errno;
      RaiseIfDirectoryRefuses(err, place, from);
      RaiseErrno(err, place, from, "cannot rename to " + std::string(to));
    }
  }

  void SyncDirectory(std::string_view name) override {
    CheckForStopSignal();
    const ErrorPlace place = FilePlace(name, FileOp::Sync);
    const std::string dir = DirectoryOf(name);
    int fd;
    do {
      CheckForStopSignal();
      fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) RaiseErrno(errno, place, name);
    const Descriptor directory(fd);
    // A file system that cannot sync a directory has nothing to flush.
    if (::fsync(fd) != 0 && errno != EINVAL) RaiseErrno(errno, place, name);
  }

  void Remove(std::string_view name) override {
    CheckForStopSignal();
    const ErrorPlace place = FilePlace(name, FileOp::Delete);
    const std::string path = Resolve(name);
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) RaiseErrno(EISDIR, place, name);
    if (::unlink(path.c_str()) != 0) {
      const int err = errno;
      RaiseIfDirectoryRefuses(err, place, name, "remove");
      RaiseErrno(err, place, name);
    }
  }

  void CarryOwnerAndMode(std::string_view from, std::string_view to, Permissions perms) override {
    CheckForStopSignal();
    const ErrorPlace place = FilePlace(to, FileOp::Permissions);
    const std::string src = Resolve(from);
    const std::string dst = Resolve(to);
    struct stat old {};
    if (::stat(src.c_str(), &old) != 0)
      RaiseErrno(errno, FilePlace(from, FileOp::Permissions), from);
    struct stat now {};
    if (::stat(dst.c_str(), &now) != 0) RaiseErrno(errno, place, to);
    if (const int err = SetOwner(dst, now, old.st_uid, old.st_gid); err != 0)
      RaiseErrno(err, place, to);
    // After the owner: a change of owner may clear mode bits.
    mode_t mode = old.st_mode & 07777;
    if (perms == Permissions::NoOthers) mode &= 07770;
    if (::chmod(dst.c_str(), mode) != 0) RaiseErrno(errno, place, to);
  }

  void RequireWritable(std::string_view name) override {
    CheckForStopSignal();
    const ErrorPlace place = FilePlace(name, FileOp::Open);
    bool existing = false;
    const std::string path = Resolve(name, &existing);
    if (!existing) return;  // nothing to overwrite
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return;  // gone meanwhile: nothing to overwrite
    if (!S_ISREG(st.st_mode)) RaiseNotRegular(place, name, "cannot open for writing");
    int fd;
    do {
      CheckForStopSignal();
      fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) RaiseErrno(errno, place, name, "cannot open for writing");
    ::close(fd);
  }

  std::string WrittenThrough(std::string_view name) override {
    const std::string path = Resolve(name);
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return std::string(name);
    char* real = ::realpath(path.c_str(), nullptr);
    if (real == nullptr) return std::string(name);  // a link to nothing: replaced as a name
    std::string target = real;
    std::free(real);
    return target;
  }

  std::string AccessRefused(std::string_view name, bool write) override {
    CheckForStopSignal();
    const std::string path = Resolve(name);
    // With the effective user and groups, as an open would be judged.
    if (::faccessat(AT_FDCWD, path.c_str(), R_OK | (write ? W_OK : 0), AT_EACCESS) == 0) return {};
    return ReasonForErrno(errno);
  }

  std::string CreateRefused(std::string_view name) override {
    CheckForStopSignal();
    const std::string dir = DirectoryOf(name);
    if (::faccessat(AT_FDCWD, dir.c_str(), W_OK | X_OK, AT_EACCESS) == 0) return {};
    return ReasonForErrno(errno);
  }

  std::optional<std::string> GroupCannotWrite(std::string_view name) override {
    struct stat dir {};
    if (::stat(DirectoryOf(name).c_str(), &dir) != 0 || (dir.st_mode & S_IWGRP) == 0)
      return std::nullopt;
    struct stat st {};
    if (::stat(Resolve(name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    if ((st.st_gid == dir.st_gid && (st.st_mode & S_IWGRP) != 0) || (st.st_mode & S_IWOTH) != 0)
      return std::nullopt;
    if (const group* g = ::getgrgid(dir.st_gid)) return std::string(g->gr_name);
    return std::to_string(dir.st_gid);
  }

  void CloseQuietly(FileHandle h) noexcept override {
    if (const std::optional<Entry> e = handles_.Release(h)) ::close(e->Handle);
  }

  [[nodiscard]] ErrorPlace PlaceOf(FileHandle h, FileOp op, uint64_t offset) const override {
    return handles_.PlaceOf(h, op, offset);
  }

  [[nodiscard]] std::string NameOf(FileHandle h) const override { return handles_.NameOf(h); }

  std::string LastWrittenText(std::string_view name) override {
    struct stat st {};
    if (::stat(Resolve(name).c_str(), &st) != 0) return {};
    tm local{};
    if (::localtime_r(&st.st_mtime, &local) == nullptr) return {};
    char text[32];
    if (std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local) == 0) return {};
    return text;
  }

  std::optional<int64_t> LastWrittenSeconds(std::string_view name) override {
    struct stat st {};
    if (::stat(Resolve(name).c_str(), &st) != 0) return std::nullopt;
    return static_cast<int64_t>(st.st_mtime);
  }

  // An open-file-description lock: it belongs to this open file, not to the
  // process, so two opens in one process exclude each other as two
  // processes do, and it goes when the file is closed or the process dies.
  bool TryLock(FileHandle h) override {
    CheckForStopSignal();
    const Entry& e = Get(h, FileOp::Open, 0);
    struct flock lk = LockRange(F_WRLCK);
    int rc;
    do {
      rc = ::fcntl(e.Handle, F_OFD_SETLK, &lk);
    } while (rc != 0 && errno == EINTR);
    if (rc == 0) return true;
    if (errno == EAGAIN || errno == EACCES) return false;
    RaiseErrno(errno, PlaceOf(h, FileOp::Open, 0), e.Name, "cannot lock");
  }

  bool LockedElsewhere(FileHandle h) override {
    CheckForStopSignal();
    const Entry& e = Get(h, FileOp::Open, 0);
    struct flock lk = LockRange(F_WRLCK);
    if (::fcntl(e.Handle, F_OFD_GETLK, &lk) != 0)
      RaiseErrno(errno, PlaceOf(h, FileOp::Open, 0), e.Name, "cannot test the lock of");
    return lk.l_type != F_UNLCK;
  }

  void MakeFolder(std::string_view name) override {
    CheckForStopSignal();
    const ErrorPlace place = FilePlace(name, FileOp::Create);
    const std::string path = Resolve(name);
    if (::mkdir(path.c_str(), 0775) != 0) RaiseErrno(errno, place, name, "cannot make the folder");
    // As root: the owner and group of the folder that holds it.
    if (::geteuid() != 0) return;
    const auto slash = path.rfind('/');
    const std::string parent = slash == std::string::npos ? "." : path.substr(0, slash);
    struct stat d {};
    struct stat st {};
    if (::stat(parent.c_str(), &d) != 0 || ::stat(path.c_str(), &st) != 0) return;
    if (st.st_uid == d.st_uid && st.st_gid == d.st_gid) return;
    if (::lchown(path.c_str(), d.st_uid, d.st_gid) != 0 && errno != EPERM && errno != EACCES) {
      const int err = errno;
      ::rmdir(path.c_str());
      RaiseErrno(err, place, name, "cannot make the folder");
    }
  }

  std::optional<std::vector<std::string>> ListFolder(std::string_view directory) override {
    CheckForStopSignal();
    const std::string path = Resolve(directory);
    DIR* d = ::opendir(path.c_str());
    if (!d) return std::nullopt;
    std::vector<std::string> names;
    while (const dirent* ent = ::readdir(d)) {
      const std::string_view n = ent->d_name;
      if (n != "." && n != "..") names.emplace_back(n);
    }
    ::closedir(d);
    return names;
  }

  void RemoveFolder(std::string_view name) override {
    CheckForStopSignal();
    const std::string path = Resolve(name);
    if (::rmdir(path.c_str()) != 0)
      RaiseErrno(errno, FilePlace(name, FileOp::Delete), name, "cannot remove the folder");
  }

 private:
  using Entry = HandleTable<int>::Entry;

  // One byte far past any end a game file reaches.
  static struct flock LockRange(short type) {
    struct flock lk {};
    lk.l_type = type;
    lk.l_whence = SEEK_SET;
    lk.l_start = kLockOffset;
    lk.l_len = 1;
    lk.l_pid = 0;
    return lk;
  }
  static constexpr off_t kLockOffset = off_t{1} << 40;

  // The entry of an open handle; EBADF for any other.
  Entry& Get(FileHandle h, FileOp op, uint64_t offset) {
    if (Entry* e = handles_.Find(h)) return *e;
    RaiseErrno(EBADF, FilePlace({}, op, offset), "a file that is not open");
  }

  // A create, rename or removal refused for want of permission, where the
  // directory itself is what refuses (the program may not write in it):
  // names the directory, not the file the program meant to make.
  void RaiseIfDirectoryRefuses(int err, ErrorPlace place, std::string_view name,
                               std::string_view verb = "create") const {
    if (err != EACCES && err != EPERM) return;
    const std::string dir = DirectoryOf(name);
    if (::faccessat(AT_FDCWD, dir.c_str(), W_OK | X_OK, AT_EACCESS) == 0) return;
    std::string shown = dir;
    if (char* real = ::realpath(dir.c_str(), nullptr)) {
      shown = real;
      std::free(real);
    }
    RaiseRunTimeError(RunTimeCodeFor(FailureKindOfErrno(err)), place, {},
                      "cannot " + std::string(verb) + " files in " + shown, ReasonForErrno(err));
  }

  // The directory that holds a name: the game directory, or the directory
  // part of the name as given.
  [[nodiscard]] std::string DirectoryOf(std::string_view name) const {
    std::string dir = root_;
    if (auto slash = name.rfind('/'); slash != std::string_view::npos) {
      if (name.front() == '/') {
        dir = std::string(name.substr(0, slash));
        if (dir.empty()) dir = "/";
      } else {
        dir += '/';
        dir += name.substr(0, slash);
      }
    }
    return dir;
  }

  // The path of a name: the directory part as given, the last component
  // matched against the directory's entries without regard to letter case.
  // An exact match wins; without any match the name is used as spelled.
  std::string Resolve(std::string_view name, bool* existing = nullptr) const {
    const std::string dir = DirectoryOf(name);
    std::string_view base = name;
    if (auto slash = name.rfind('/'); slash != std::string_view::npos)
      base = name.substr(slash + 1);
    std::string path = dir;
    if (path.back() != '/') path += '/';
    const size_t baseAt = path.size();
    path += base;
    if (existing) *existing = false;
    if (base.empty()) return path;

    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) {
      if (existing) *existing = true;
      return path;
    }
    DIR* d = ::opendir(dir.c_str());
    if (!d) return path;
    while (const dirent* ent = ::readdir(d)) {
      if (SameNameIgnoringCase(ent->d_name, base)) {
        path.replace(baseAt, std::string::npos, ent->d_name);
        if (existing) *existing = true;
        break;
      }
    }
    ::closedir(d);
    return path;
  }

  // Gives the file at `path` (whose state is `st`) the owner and group
  // wanted, when this program may: as root any, as the file's owner a group
  // of its own. 0, or the errno of a failure other than a refusal.
  static int SetOwner(const std::string& path, const struct stat& st, uid_t uid, gid_t gid) {
    if (st.st_uid == uid && st.st_gid == gid) return 0;
    const uid_t me = ::geteuid();
    if (me != 0 && me != st.st_uid) return 0;
    const uid_t newUid = me == 0 ? uid : static_cast<uid_t>(-1);
    if (me != 0 && st.st_gid == gid) return 0;  // only root may give a file away
    if (::lchown(path.c_str(), newUid, gid) == 0) return 0;
    return errno == EPERM || errno == EACCES ? 0 : errno;
  }

  // A file just made at `path`: when the program runs as root, the owner and
  // group of its directory. 0, or the errno of a failure other than a refusal.
  static int GiveDirectoryOwner(int fd, const std::string& path, const struct stat& st) {
    if (::geteuid() != 0) return 0;
    const auto slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "."
                            : slash == 0               ? "/"
                                                       : path.substr(0, slash);
    struct stat d {};
    if (::stat(dir.c_str(), &d) != 0) return errno;
    if (st.st_uid == d.st_uid && st.st_gid == d.st_gid) return 0;
    if (::fchown(fd, d.st_uid, d.st_gid) == 0) return 0;
    return errno == EPERM || errno == EACCES ? 0 : errno;
  }

  std::string root_;
  HandleTable<int> handles_;
  int runLockFd_ = -1;
};

}  // namespace

std::unique_ptr<Files> MakeSystemFiles(std::string rootDirectory) {
  return std::make_unique<PosixFiles>(std::move(rootDirectory));
}

}  // namespace qz
