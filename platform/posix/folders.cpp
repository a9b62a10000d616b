// Folders on a POSIX file system. The exchange is Linux's renameat2 with
// RENAME_EXCHANGE; elsewhere, and on a file system that lacks it, there is
// no exchange in one step.
#include "platform/folders.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

#include "platform/errors.h"
#include "platform/posix/errno_kind.h"
#include "platform/process.h"

namespace qz {

namespace {

[[noreturn]] void Raise(int err, const std::string& path, FileOp op, std::string action) {
  RaiseSystemError(err, FilePlace(path, op), path, std::move(action));
}

class PosixFolders final : public Folders {
 public:
  // stat follows links, so a link to a folder counts as Folder and a link whose target is gone as
  // Missing. ENOTDIR is Missing too: some part of the path before the last is not a folder.
  Kind KindOf(const std::string& path) override {
    CheckForStopSignal();
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
      if (errno == ENOENT || errno == ENOTDIR) return Kind::Missing;
      Raise(errno, path, FileOp::Open, "cannot look at");
    }
    if (S_ISDIR(st.st_mode)) return Kind::Folder;
    return S_ISREG(st.st_mode) ? Kind::File : Kind::Other;
  }

  std::string Resolved(const std::string& path) override {
    CheckForStopSignal();
    // Given a null buffer, realpath allocates the result itself, so it is copied into a string and
    // then freed here.
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real) Raise(errno, path, FileOp::Open, "cannot follow");
    std::string out = real;
    ::free(real);
    return out;
  }

  std::vector<std::string> Names(const std::string& path) override {
    CheckForStopSignal();
    DIR* d = ::opendir(path.c_str());
    if (!d) Raise(errno, path, FileOp::Open, "cannot list the folder");
    std::vector<std::string> names;
    // readdir returns null both at the end and on an error, and only errno tells the two apart. It
    // is therefore cleared before each call.
    errno = 0;
    while (const dirent* e = ::readdir(d)) {
      const std::string name = e->d_name;
      if (name != "." && name != "..") names.push_back(name);
      errno = 0;
    }
    // Saved before closedir, which may set errno itself.
    const int err = errno;
    ::closedir(d);
    if (err != 0) Raise(err, path, FileOp::Read, "cannot list the folder");
    return names;
  }

  // The new folder takes its owner, group and mode from the folder `like`. When that is empty or
  // no folder, only root goes on, taking owner and group from the parent; the mode then stays as
  // mkdir left it.
  void Make(const std::string& path, const std::string& like) override {
    CheckForStopSignal();
    if (::mkdir(path.c_str(), 0777) != 0)
      Raise(errno, path, FileOp::Create, "cannot make the folder");
    struct stat model {};
    const bool hasModel =
        !like.empty() && ::stat(like.c_str(), &model) == 0 && S_ISDIR(model.st_mode);
    if (!hasModel) {
      if (::geteuid() != 0 || ::stat(ParentOf(path).c_str(), &model) != 0) return;
    }
    struct stat now {};
    if (::stat(path.c_str(), &now) != 0) Raise(errno, path, FileOp::Permissions, "cannot look at");
    // Root may give both owner and group away. Another user can only change the group of a folder
    // it owns, so -1 leaves the owner as it is. A refusal with EPERM or EACCES, as for a group the
    // user is not in, is accepted and the folder stays usable.
    if ((now.st_uid != model.st_uid || now.st_gid != model.st_gid) &&
        (::geteuid() == 0 || (now.st_uid == ::geteuid() && now.st_gid != model.st_gid))) {
      const uid_t uid = ::geteuid() == 0 ? model.st_uid : static_cast<uid_t>(-1);
      if (::chown(path.c_str(), uid, model.st_gid) != 0 && errno != EPERM && errno != EACCES)
        Raise(errno, path, FileOp::Permissions, "cannot give the folder its owner");
    }
    // The mask drops the file type: 040755 becomes 0755. Unlike mkdir, chmod is not narrowed by
    // the umask, so the model's mode arrives whole.
    if (hasModel && ::chmod(path.c_str(), model.st_mode & 07777) != 0)
      Raise(errno, path, FileOp::Permissions, "cannot give the folder its mode");
  }

  bool Exchange(const std::string& a, const std::string& b) override {
    CheckForStopSignal();
#if defined(__linux__) && defined(SYS_renameat2)
    constexpr unsigned kRenameExchange = 1u << 1;  // RENAME_EXCHANGE
    // Both names must exist already. The three error codes tested below come back as false, so the
    // caller can choose another way; other errors raise.
    if (::syscall(SYS_renameat2, AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), kRenameExchange) == 0)
      return true;
    if (errno == EINVAL || errno == ENOSYS || errno == ENOTSUP) return false;
    Raise(errno, a, FileOp::Rename, "cannot exchange with " + b);
#else
    (void)a;
    (void)b;
    return false;
#endif
  }

  void Rename(const std::string& from, const std::string& to) override {
    CheckForStopSignal();
    struct stat st {};
    // rename would silently replace an existing file or empty folder, so a taken name is refused
    // first. lstat makes a link count as taken even when its target is gone.
    if (::lstat(to.c_str(), &st) == 0)
      Raise(EEXIST, from, FileOp::Rename, "cannot rename to " + to);
    if (::rename(from.c_str(), to.c_str()) != 0)
      Raise(errno, from, FileOp::Rename, "cannot rename to " + to);
  }

  // Works from the leaves up, since rmdir takes only an empty folder. A path that does not exist
  // counts as removed. A stop signal seen at any level raises, leaving the rest of the tree in
  // place.
  void RemoveTree(const std::string& path) override {
    CheckForStopSignal();
    // lstat, not stat: a link to a folder is unlinked itself, and what it points to is left alone.
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
      if (errno == ENOENT) return;
      Raise(errno, path, FileOp::Delete, "cannot remove");
    }
    if (S_ISDIR(st.st_mode)) {
      // Names has read the whole list and closed the folder before the first removal, so deep
      // trees hold no descriptors open.
      for (const std::string& name : Names(path)) RemoveTree(path + '/' += name);
      if (::rmdir(path.c_str()) != 0)
        Raise(errno, path, FileOp::Delete, "cannot remove the folder");
    } else if (::unlink(path.c_str()) != 0) {
      Raise(errno, path, FileOp::Delete, "cannot remove");
    }
  }

  void Sync(const std::string& path) override {
    CheckForStopSignal();
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) Raise(errno, path, FileOp::Sync, "cannot flush the folder");
    const int rc = ::fsync(fd);
    // Kept before close, which may change errno.
    const int err = errno;
    ::close(fd);
    // EINVAL is how a file system says it cannot flush a folder; that is not treated as a failure.
    if (rc != 0 && err != EINVAL) Raise(err, path, FileOp::Sync, "cannot flush the folder");
  }

  std::unique_ptr<Files> FilesIn(const std::string& path) override { return MakeSystemFiles(path); }
};

}  // namespace

std::unique_ptr<Folders> MakeSystemFolders() { return std::make_unique<PosixFolders>(); }

}  // namespace qz
