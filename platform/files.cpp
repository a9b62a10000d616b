#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <stdexcept>
#include <utility>

#include "platform/process.h"
#include "platform/text.h"

namespace qz {

namespace {

ErrorPlace PlaceFor(std::string_view name, FileOp op, uint64_t offset = 0, uint32_t recordSize = 1) {
  return FilePlace(name, op, offset / (recordSize == 0 ? 1 : recordSize));
}

// The action defaults to the one of the place's operation.
[[noreturn]] void RaiseErrno(int err, ErrorPlace place, std::string_view name, std::string action = {}) {
  if (action.empty()) action = FileOpAction(static_cast<FileOp>(place.Segment & 0xFF));
  RaiseRunTimeError(RunTimeCodeForErrno(err), place, std::string(name), std::move(action),
                    ReasonForErrno(err));
}

std::string OpenAction(OpenMode mode) {
  switch (mode) {
    case OpenMode::ReadOnly: return "cannot open for reading";
    case OpenMode::ReadWrite: return "cannot open for reading and writing";
    case OpenMode::CreateTruncate: return "cannot create";
    case OpenMode::CreateExclusive: return "cannot create";
  }
  return {};
}

bool SameIgnoringCase(std::string_view a, std::string_view b) { return SameNameIgnoringCase(a, b); }

// A cleanup step of a destructor: never throws. A pending stop signal must
// neither keep the cleanup from being done nor be lost: when the step is
// refused because of one, it is done again (the note is now cleared) and the
// note is put back, so the run still ends at its next safe point.
template <typename F>
void Quietly(F&& f) noexcept {
  try {
    f();
  } catch (const RunEnd& end) {
    if (end.Kind != EndKind::Signalled) return;
    try {
      f();
    } catch (...) {
    }
    NoteStopSignal(end.Code);
  } catch (...) {
  }
}

class PosixFiles final : public Files {
 public:
  explicit PosixFiles(std::string root) : root_(std::move(root)) {
    if (root_.empty()) root_ = ".";
    while (root_.size() > 1 && root_.back() == '/') root_.pop_back();
  }

  ~PosixFiles() override {
    for (Entry& e : handles_) {
      if (e.Fd >= 0) ::close(e.Fd);
    }
  }

  bool Exists(std::string_view name) override {
    CheckForStopSignal();
    const std::string path = Resolve(name);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return false;
    struct stat st {};
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    ::close(fd);
    return regular;
  }

  FileHandle Open(std::string_view name, OpenMode mode, uint32_t recordSize,
                  Permissions perms) override {
    CheckForStopSignal();
    FileOp op = FileOp::Open;
    int flags = O_CLOEXEC | O_NOCTTY;
    switch (mode) {
      case OpenMode::ReadOnly: flags |= O_RDONLY; break;
      case OpenMode::ReadWrite: flags |= O_RDWR; break;
      case OpenMode::CreateTruncate:
        op = FileOp::Create;
        flags |= O_RDWR | O_CREAT | O_TRUNC;
        break;
      case OpenMode::CreateExclusive:
        op = FileOp::CreateExclusive;
        flags |= O_RDWR | O_CREAT | O_EXCL;
        break;
    }
    const ErrorPlace place = PlaceFor(name, op);
    bool existing = false;
    const std::string path = Resolve(name, &existing);
    if (mode == OpenMode::CreateExclusive && existing) RaiseErrno(EEXIST, place, name, OpenAction(mode));
    const mode_t createMode = perms == Permissions::NoOthers ? 0660 : 0664;

    int fd;
    do {
      fd = ::open(path.c_str(), flags, createMode);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) RaiseErrno(errno, place, name, OpenAction(mode));

    struct stat st {};
    if (::fstat(fd, &st) != 0) {
      const int err = errno;
      ::close(fd);
      RaiseErrno(err, place, name, OpenAction(mode));
    }
    if (!S_ISREG(st.st_mode)) {
      // A directory opened for reading, a device or a pipe: not a data file.
      ::close(fd);
      RaiseErrno(S_ISDIR(st.st_mode) ? EISDIR : EACCES, place, name, OpenAction(mode));
    }
    if (mode == OpenMode::CreateTruncate && perms == Permissions::NoOthers &&
        (st.st_mode & 0007) != 0 && ::fchmod(fd, st.st_mode & 07770) != 0) {
      const int err = errno;
      ::close(fd);
      RaiseErrno(err, place, name, OpenAction(mode));
    }
    if (!existing && mode != OpenMode::ReadOnly && mode != OpenMode::ReadWrite) {
      // Made by this call: as root, the directory's owner and group.
      if (const int err = GiveDirectoryOwner(fd, path, st); err != 0) {
        ::close(fd);
        ::unlink(path.c_str());
        RaiseErrno(err, place, name, OpenAction(mode));
      }
    }
    return Add(fd, name, recordSize);
  }

  size_t ReadSome(FileHandle h, uint64_t offset, std::span<uint8_t> out) override {
    CheckForStopSignal();
    const Entry& e = Get(h, FileOp::Read, offset);
    size_t done = 0;
    while (done < out.size()) {
      const ssize_t n = ::pread(e.Fd, out.data() + done, out.size() - done,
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
    const bool sized = ::fstat(e.Fd, &before) == 0;
    size_t done = 0;
    while (done < data.size()) {
      const ssize_t n = ::pwrite(e.Fd, data.data() + done, data.size() - done,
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
          rc = ::ftruncate(e.Fd, before.st_size);
        } while (rc != 0 && errno == EINTR);
      }
      RaiseErrno(err, PlaceOf(h, FileOp::Write, offset), e.Name);
    }
  }

  uint64_t Length(FileHandle h) override {
    CheckForStopSignal();
    const Entry& e = Get(h, FileOp::Length, 0);
    struct stat st {};
    if (::fstat(e.Fd, &st) != 0) RaiseErrno(errno, PlaceOf(h, FileOp::Length, 0), e.Name);
    return static_cast<uint64_t>(st.st_size);
  }

  void Truncate(FileHandle h, uint64_t length) override {
    CheckForStopSignal();
    const Entry& e = Get(h, FileOp::Truncate, length);
    int rc;
    do {
      rc = ::ftruncate(e.Fd, static_cast<off_t>(length));
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) RaiseErrno(errno, PlaceOf(h, FileOp::Truncate, length), e.Name);
  }

  void Sync(FileHandle h) override {
    CheckForStopSignal();
    const Entry& e = Get(h, FileOp::Sync, 0);
    if (::fdatasync(e.Fd) == 0) return;
    int err = errno;
    if (err == EINVAL && ::fsync(e.Fd) == 0) return;
    if (err == EINVAL) return;  // a file system that cannot sync has nothing to flush
    RaiseErrno(err, PlaceOf(h, FileOp::Sync, 0), e.Name);
  }

  void Close(FileHandle h) override {
    CheckForStopSignal();
    Entry& e = Get(h, FileOp::Close, 0);
    const ErrorPlace place = PlaceOf(h, FileOp::Close, 0);
    const std::string name = std::move(e.Name);
    const int fd = e.Fd;
    Release(h);
    // On Linux the descriptor is gone even when close reports EINTR.
    if (::close(fd) != 0 && errno != EINTR) RaiseErrno(errno, place, name);
  }

  void Rename(std::string_view from, std::string_view to) override {
    CheckForStopSignal();
    const ErrorPlace place = PlaceFor(from, FileOp::Rename);
    const std::string src = Resolve(from);
    const std::string dst = Resolve(to);
    if (::rename(src.c_str(), dst.c_str()) != 0)
      RaiseErrno(errno, place, from, "cannot rename to " + std::string(to));
  }

  void SyncDirectory(std::string_view name) override {
    CheckForStopSignal();
    const ErrorPlace place = PlaceFor(name, FileOp::Sync);
    const std::string dir = DirectoryOf(name);
    int fd;
    do {
      fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) RaiseErrno(errno, place, name);
    const int rc = ::fsync(fd);
    const int err = errno;
    ::close(fd);
    // A file system that cannot sync a directory has nothing to flush.
    if (rc != 0 && err != EINVAL) RaiseErrno(err, place, name);
  }

  void Remove(std::string_view name) override {
    CheckForStopSignal();
    const ErrorPlace place = PlaceFor(name, FileOp::Delete);
    const std::string path = Resolve(name);
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) RaiseErrno(EISDIR, place, name);
    if (::unlink(path.c_str()) != 0) RaiseErrno(errno, place, name);
  }

  void CarryOwnerAndMode(std::string_view from, std::string_view to, Permissions perms) override {
    CheckForStopSignal();
    const ErrorPlace place = PlaceFor(to, FileOp::Permissions);
    const std::string src = Resolve(from);
    const std::string dst = Resolve(to);
    struct stat old {};
    if (::stat(src.c_str(), &old) != 0) RaiseErrno(errno, PlaceFor(from, FileOp::Permissions), from);
    struct stat now {};
    if (::stat(dst.c_str(), &now) != 0) RaiseErrno(errno, place, to);
    if (const int err = SetOwner(dst, now, old.st_uid, old.st_gid); err != 0) RaiseErrno(err, place, to);
    // After the owner: a change of owner may clear mode bits.
    mode_t mode = old.st_mode & 07777;
    if (perms == Permissions::NoOthers) mode &= 07770;
    if (::chmod(dst.c_str(), mode) != 0) RaiseErrno(errno, place, to);
  }

  void RequireWritable(std::string_view name) override {
    CheckForStopSignal();
    const ErrorPlace place = PlaceFor(name, FileOp::Open);
    bool existing = false;
    const std::string path = Resolve(name, &existing);
    if (!existing) return;  // nothing to overwrite
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return;  // gone meanwhile: nothing to overwrite
    if (S_ISDIR(st.st_mode)) RaiseErrno(EISDIR, place, name, "cannot open for writing");
    int fd;
    do {
      fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) RaiseErrno(errno, place, name, "cannot open for writing");
    ::close(fd);
  }

  void CloseQuietly(FileHandle h) noexcept override {
    if (h.Id < 0 || static_cast<size_t>(h.Id) >= handles_.size()) return;
    Entry& e = handles_[static_cast<size_t>(h.Id)];
    if (e.Fd < 0) return;
    const int fd = e.Fd;
    Release(h);
    ::close(fd);
  }

  ErrorPlace PlaceOf(FileHandle h, FileOp op, uint64_t offset) const override {
    if (h.Id < 0 || static_cast<size_t>(h.Id) >= handles_.size()) return PlaceFor({}, op);
    const Entry& e = handles_[static_cast<size_t>(h.Id)];
    return PlaceFor(e.Name, op, offset, e.RecordSize);
  }

  std::string NameOf(FileHandle h) const override {
    if (h.Id < 0 || static_cast<size_t>(h.Id) >= handles_.size()) return {};
    return handles_[static_cast<size_t>(h.Id)].Name;
  }

  std::string LastWrittenText(std::string_view name) override {
    struct stat st {};
    if (::stat(Resolve(name).c_str(), &st) != 0) return {};
    tm local{};
    if (::localtime_r(&st.st_mtime, &local) == nullptr) return {};
    char text[32];
    if (std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local) == 0) return {};
    return text;
  }

 private:
  struct Entry {
    int Fd = -1;
    uint32_t RecordSize = 1;
    std::string Name;
  };

  FileHandle Add(int fd, std::string_view name, uint32_t recordSize) {
    size_t slot = 0;
    while (slot < handles_.size() && handles_[slot].Fd >= 0) ++slot;
    if (slot == handles_.size()) handles_.emplace_back();
    handles_[slot] = Entry{fd, recordSize == 0 ? 1 : recordSize, std::string(name)};
    return FileHandle{static_cast<int>(slot)};
  }

  void Release(FileHandle h) noexcept {
    Entry& e = handles_[static_cast<size_t>(h.Id)];
    e.Fd = -1;
    e.Name.clear();
  }

  Entry& Get(FileHandle h, FileOp op, uint64_t offset) {
    if (h.Id < 0 || static_cast<size_t>(h.Id) >= handles_.size() ||
        handles_[static_cast<size_t>(h.Id)].Fd < 0) {
      RaiseErrno(EBADF, PlaceFor({}, op, offset), "a file that is not open");
    }
    return handles_[static_cast<size_t>(h.Id)];
  }

  // The directory that holds a name: the game directory, or the directory
  // part of the name as given.
  std::string DirectoryOf(std::string_view name) const {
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
    if (auto slash = name.rfind('/'); slash != std::string_view::npos) base = name.substr(slash + 1);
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
      if (SameIgnoringCase(ent->d_name, base)) {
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
    const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    struct stat d {};
    if (::stat(dir.c_str(), &d) != 0) return errno;
    if (st.st_uid == d.st_uid && st.st_gid == d.st_gid) return 0;
    if (::fchown(fd, d.st_uid, d.st_gid) == 0) return 0;
    return errno == EPERM || errno == EACCES ? 0 : errno;
  }

  std::string root_;
  std::vector<Entry> handles_;
};

std::string TempNameFor(std::string_view target) {
  size_t start = target.rfind('/');
  start = start == std::string_view::npos ? 0 : start + 1;
  const size_t dot = target.find('.', start);
  std::string temp(target.substr(0, dot == std::string_view::npos ? target.size() : dot));
  temp += ".$$$";
  return temp;
}

}  // namespace

std::unique_ptr<Files> MakePosixFiles(std::string rootDirectory) {
  return std::make_unique<PosixFiles>(std::move(rootDirectory));
}

void Files::ReadExact(FileHandle h, uint64_t offset, std::span<uint8_t> out) {
  const size_t got = ReadSome(h, offset, out);
  if (got < out.size()) {
    const ErrorPlace place = PlaceOf(h, FileOp::Read, offset);
    RaiseRunTimeError(kErrReadPastEnd, place, NameOf(h), "cannot read record " + std::to_string(place.Offset),
                      "the file ends before it");
  }
}

// ---------------------------------------------------------------- RecordFile

RecordFile::RecordFile(Files& files, std::string_view name, uint32_t recordSize, OpenMode mode,
                       Permissions perms)
    : files_(files), handle_(files.Open(name, mode, recordSize, perms)), size_(recordSize) {}

RecordFile::~RecordFile() {
  if (handle_.IsOpen()) files_.CloseQuietly(handle_);
}

void RecordFile::Read(uint32_t record, std::span<uint8_t> out) {
  if (out.size() != size_) throw std::logic_error("RecordFile::Read: buffer is not one record");
  files_.ReadExact(handle_, uint64_t{record} * size_, out);
}

void RecordFile::Write(uint32_t record, std::span<const uint8_t> data) {
  if (data.size() != size_) throw std::logic_error("RecordFile::Write: data is not one record");
  files_.Write(handle_, uint64_t{record} * size_, data);
}

uint64_t RecordFile::Length() { return files_.Length(handle_); }

void RecordFile::Sync() { files_.Sync(handle_); }

void RecordFile::Close() {
  const FileHandle h = handle_;
  handle_ = {};
  files_.Close(h);
}

// ----------------------------------------------------------- FileReplacement

FileReplacement::FileReplacement(Files& files, std::string_view target, uint32_t recordSize,
                                 std::string_view tempName, Permissions perms)
    : files_(files),
      target_(target),
      temp_(tempName.empty() ? TempNameFor(target) : std::string(tempName)),
      perms_(perms) {
  // Only a file the program could have overwritten in place is replaced.
  files_.RequireWritable(target_);
  // A temporary file left by a run that crashed is simply overwritten.
  handle_ = files_.Open(temp_, OpenMode::CreateTruncate, recordSize, perms);
}

FileReplacement::~FileReplacement() {
  if (committed_) return;
  if (handle_.IsOpen()) files_.CloseQuietly(handle_);
  Quietly([&] { files_.Remove(temp_); });
}

void FileReplacement::Write(uint64_t offset, std::span<const uint8_t> data) {
  files_.Write(handle_, offset, data);
}

void FileReplacement::Commit() {
  files_.Sync(handle_);
  if (files_.Exists(target_)) files_.CarryOwnerAndMode(target_, temp_, perms_);
  const FileHandle h = handle_;
  handle_ = {};
  files_.Close(h);
  files_.Rename(temp_, target_);
  committed_ = true;  // the temporary name is gone: nothing left to remove
  files_.SyncDirectory(target_);
}

// ---------------------------------------------------------------- TextReader

namespace {
constexpr size_t kTextBuffer = 4096;
constexpr uint8_t kCtrlZ = 26;
}  // namespace

TextReader::TextReader(Files& files, std::string_view name)
    : files_(files), handle_(files.Open(name, OpenMode::ReadOnly)) {
  buf_.reserve(kTextBuffer);
}

TextReader::~TextReader() {
  if (handle_.IsOpen()) files_.CloseQuietly(handle_);
}

bool TextReader::Fill() {
  if (ended_ || !handle_.IsOpen()) {
    ended_ = true;
    return false;
  }
  // Keep the unread bytes at the front, read more after them.
  buf_.erase(buf_.begin(), buf_.begin() + static_cast<std::ptrdiff_t>(pos_));
  pos_ = 0;
  const size_t kept = buf_.size();
  buf_.resize(kTextBuffer);
  const size_t n = files_.ReadSome(handle_, fileOffset_,
                                   std::span<uint8_t>(buf_.data() + kept, kTextBuffer - kept));
  buf_.resize(kept + n);
  fileOffset_ += n;
  if (n == 0) ended_ = true;
  return n > 0;
}

bool TextReader::Ensure(size_t n) {
  while (buf_.size() - pos_ < n) {
    if (!Fill()) return false;
  }
  return true;
}

int TextReader::Peek() {
  if (stopped_ || !Ensure(1)) return -1;
  const uint8_t c = buf_[pos_];
  if (c == kCtrlZ) {
    stopped_ = true;
    return -1;
  }
  if (c == '\r') return Ensure(2) && buf_[pos_ + 1] == '\n' ? '\n' : '\r';
  return c;
}

int TextReader::Get() {
  const int c = Peek();
  if (c < 0) return c;
  pos_ += (c == '\n' && buf_[pos_] == '\r') ? 2 : 1;
  return c;
}

bool TextReader::Eof() { return Peek() < 0; }

bool TextReader::Eoln() {
  const int c = Peek();
  return c < 0 || c == '\n';
}

std::string TextReader::ReadLine(size_t keep) {
  std::string line;
  int c;
  while ((c = Peek()) >= 0 && c != '\n') {
    if (line.size() < keep) line.push_back(static_cast<char>(c));
    ++pos_;  // an ordinary character, or a bare CR, is one byte
  }
  if (c == '\n') Get();
  return line;
}

void TextReader::SkipLine() { (void)ReadLine(0); }

void TextReader::Close() {
  const FileHandle h = handle_;
  handle_ = {};
  ended_ = true;
  buf_.clear();
  pos_ = 0;
  if (h.IsOpen()) files_.Close(h);
}

// ---------------------------------------------------------------- TextWriter

namespace {
constexpr size_t kWriteBuffer = 4096;
}  // namespace

TextWriter::TextWriter(Files& files, FileHandle handle, uint64_t offset, bool owned)
    : files_(&files), handle_(handle), offset_(offset), owned_(owned) {}

TextWriter::TextWriter(TextWriter&& other) noexcept
    : files_(other.files_),
      handle_(std::exchange(other.handle_, FileHandle{})),
      offset_(other.offset_),
      owned_(other.owned_),
      buf_(std::move(other.buf_)) {
  other.buf_.clear();
}

TextWriter TextWriter::Create(Files& files, std::string_view name, Permissions perms) {
  return TextWriter(files, files.Open(name, OpenMode::CreateTruncate, 1, perms), 0, true);
}

TextWriter TextWriter::Append(Files& files, std::string_view name) {
  // Owns the handle from the start, so a failure below closes it.
  TextWriter w(files, files.Open(name, OpenMode::ReadWrite), 0, true);
  const uint64_t length = files.Length(w.handle_);
  const uint64_t tailStart = length > 128 ? length - 128 : 0;
  std::vector<uint8_t> tail(static_cast<size_t>(length - tailStart));
  files.ReadExact(w.handle_, tailStart, tail);
  const auto z = std::find(tail.begin(), tail.end(), kCtrlZ);
  if (z != tail.end()) {
    const uint64_t cut = tailStart + static_cast<uint64_t>(z - tail.begin());
    files.Truncate(w.handle_, cut);
    w.offset_ = cut;
  } else {
    w.offset_ = length;
  }
  return w;
}

TextWriter TextWriter::Into(Files& files, FileHandle handle, uint64_t offset) {
  return TextWriter(files, handle, offset, false);
}

TextWriter::~TextWriter() {
  if (!handle_.IsOpen()) return;
  Quietly([&] { FlushBuffer(); });
  if (owned_) files_->CloseQuietly(handle_);
}

void TextWriter::Write(std::string_view text) {
  buf_.append(text);
  if (buf_.size() >= kWriteBuffer) FlushBuffer();
}

void TextWriter::WriteLine(std::string_view text) {
  buf_.append(text);
  buf_.append("\r\n");
  if (buf_.size() >= kWriteBuffer) FlushBuffer();
}

void TextWriter::FlushBuffer() {
  if (buf_.empty()) return;
  // Taken out first: text that failed to be written is not tried again.
  const std::string out = std::move(buf_);
  buf_.clear();
  files_->Write(handle_, offset_,
                std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(out.data()), out.size()));
  offset_ += out.size();
}

void TextWriter::Close() {
  if (!handle_.IsOpen()) return;
  FlushBuffer();
  const FileHandle h = std::exchange(handle_, FileHandle{});
  if (owned_) files_->Close(h);
}

}  // namespace qz
