/*
 * Holds the file logic that is the same on every system, built on the virtual operations of Files.
 * RecordFile turns record numbers into byte offsets, FileReplacement writes a temporary file and
 * renames it over the target, and TextReader and TextWriter buffer DOS text on top of ReadSome and
 * Write. Each class keeps a handle and its own position or state, and refers to a Files object
 * that must outlive it. Close and Commit let failures through to the caller, while the destructors
 * clean up quietly, so a caller who needs to know that the data was written must call Close or
 * Commit.
 */
#include "platform/files.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "platform/process.h"

namespace qz {

namespace {

// "saves/userfile.qz" gives "saves/userfile.$$$". The extension plays no part, so NUKEM.QZ and
// NUKEM.NEW share one temporary name and must not be replaced at the same time under the default.
std::string TempNameFor(std::string_view target) {
  size_t start = target.rfind('/');
  start = start == std::string_view::npos ? 0 : start + 1;
  // Searching from the start of the last component keeps a dot in a folder name from cutting the
  // path short.
  const size_t dot = target.find('.', start);
  std::string temp(target.substr(0, dot == std::string_view::npos ? target.size() : dot));
  temp += ".$$$";
  return temp;
}

}  // namespace

FileOp OpenOp(OpenMode mode) {
  switch (mode) {
    case OpenMode::ReadOnly:
    case OpenMode::ReadWrite: return FileOp::Open;
    case OpenMode::CreateTruncate: return FileOp::Create;
    case OpenMode::CreateExclusive: return FileOp::CreateExclusive;
  }
  return FileOp::Open;
}

std::string_view OpenAction(OpenMode mode) {
  switch (mode) {
    case OpenMode::ReadOnly: return "cannot open for reading";
    case OpenMode::ReadWrite: return "cannot open for reading and writing";
    case OpenMode::CreateTruncate:
    case OpenMode::CreateExclusive: return "cannot create";
  }
  return "cannot open";
}

void RaiseNotRegular(ErrorPlace place, std::string_view name, std::string action) {
  RaiseRunTimeError(kErrAccessDenied, place, std::string(name), std::move(action),
                    std::string(kNotRegularReason));
}

// Missing and unreadable both give false; WhyNotThere tells them apart in words.
bool ExistsAsLooked(std::string_view name, const FileLook& look) {
  if (look.Kind == FileLookKind::NotRegular)
    RaiseNotRegular(FilePlace(name, FileOp::Open), name, "cannot open");
  return look.Kind == FileLookKind::Readable;
}

// The default for a directory without folders: it refuses with error 5, and a backend that has
// folders overrides it.
void Files::MakeFolder(std::string_view name) {
  RaiseRunTimeError(RunTimeCodeFor(FailureKind::AccessDenied), FilePlace(name, FileOp::Create),
                    std::string(name), "cannot make the folder", "this directory holds no folders");
}

std::optional<std::vector<std::string>> Files::ListFolder(std::string_view directory) {
  (void)directory;
  return std::nullopt;
}

void Files::RemoveFolder(std::string_view name) {
  RaiseRunTimeError(RunTimeCodeFor(FailureKind::AccessDenied), FilePlace(name, FileOp::Delete),
                    std::string(name), "cannot remove the folder",
                    "this directory holds no folders");
}

void Files::ReadExact(FileHandle h, uint64_t offset, std::span<uint8_t> out) {
  // ReadSome returns fewer bytes only at the end of the file, so a short count is proof that the
  // file ended. An empty span never raises.
  const size_t got = ReadSome(h, offset, out);
  if (got < out.size()) {
    const ErrorPlace place = PlaceOf(h, FileOp::Read, offset);
    RaiseRunTimeError(kErrReadPastEnd, place, NameOf(h),
                      "cannot read record " + std::to_string(place.Offset),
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
  // A wrong buffer size is a mistake in the calling code, not a failure of the file, so it is a
  // logic_error without an error place.
  if (out.size() != size_) throw std::logic_error("RecordFile::Read: buffer is not one record");
  // Widened before multiplying: record 70000 of 65536 bytes starts at 4587520000, which does not
  // fit in 32 bits.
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
  // Forgotten before the close, so that if Close raises, the destructor does not close the same
  // handle again.
  handle_ = {};
  files_.Close(h);
}

std::string WhyNotThere(std::string_view name, const FileLook& look) {
  std::string text(name);
  switch (look.Kind) {
    case FileLookKind::Missing: return text + ": not found";
    case FileLookKind::Readable: return text;
    case FileLookKind::Unreadable:
      return text + ": cannot be read" + (look.Reason.empty() ? "" : ": " + look.Reason);
    case FileLookKind::NotRegular: return text + ": " + std::string(kNotRegularReason);
  }
  return text;
}

// ----------------------------------------------------------- FileReplacement

FileReplacement::FileReplacement(Files& files, std::string_view target, uint32_t recordSize,
                                 std::string_view tempName, Permissions perms)
    : files_(files),
      target_(target),
      temp_(tempName.empty() ? TempNameFor(target) : std::string(tempName)),
      perms_(perms) {
  // Through a symbolic link: prepared beside the file it leads to.
  if (std::string through = files_.WrittenThrough(target_); through != target_) {
    // A temporary name given by the caller is dropped here as well, so callers must ask TempName()
    // for the one in use.
    target_ = std::move(through);
    temp_ = TempNameFor(target_);
  }
  // Only a file the program could have overwritten in place is replaced.
  files_.RequireWritable(target_);
  // A temporary file left by a run that crashed is simply overwritten.
  handle_ = files_.Open(temp_, OpenMode::CreateTruncate, recordSize, perms);
}

// Also cleans up after a Commit that raised before its rename finished. The handle is closed
// before the file is removed.
FileReplacement::~FileReplacement() {
  if (committed_) return;
  if (handle_.IsOpen()) files_.CloseQuietly(handle_);
  Quietly([&] { files_.Remove(temp_); });
}

void FileReplacement::Write(uint64_t offset, std::span<const uint8_t> data) {
  files_.Write(handle_, offset, data);
}

// The order matters: the data is flushed before the rename can expose it, and owner and mode are
// carried over while the old file still has its name. The directory is flushed last, since it is
// the rename that must be made durable. A target that does not exist yet has no owner or mode to
// pass on.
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
  // Grown to full size to give ReadSome room, then cut back to what arrived: with 1 byte kept, up
  // to 4095 are asked for. At least one byte must be free, or the count of 0 would look like the
  // end of the file; Ensure is called with 2 at most, which guarantees it.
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

// Takes nothing, but may refill the buffer. Once a Ctrl-Z is met, stopped_ makes every later call
// return -1.
int TextReader::Peek() {
  if (stopped_ || !Ensure(1)) return -1;
  const uint8_t c = buf_[pos_];
  if (c == kCtrlZ) {
    stopped_ = true;
    return -1;
  }
  // Ensure(2) may move the unread bytes to the front and reset pos_, so the second byte is looked
  // up only after it. A CR as the last byte of the file stays a CR.
  if (c == '\r') return Ensure(2) && buf_[pos_ + 1] == '\n' ? '\n' : '\r';
  return c;
}

int TextReader::Get() {
  const int c = Peek();
  if (c < 0) return c;
  // Peek gives 10 for a bare LF and for a pair; a CR still standing at pos_ shows it was a pair,
  // so two bytes are taken.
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
    // Characters beyond keep are still taken from the file, only not stored, so the next read
    // starts on the next line.
    if (line.size() < keep) line.push_back(static_cast<char>(c));
    ++pos_;  // an ordinary character, or a bare CR, is one byte
  }
  if (c == '\n') Get();
  return line;
}

void TextReader::SkipLine() { (void)ReadLine(0); }

// Leaves the reader at Eof, and a second call does nothing.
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

// The source loses its handle, so its destructor neither flushes nor closes what now belongs to
// this writer.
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
  // For a length of 1000 the tail starts at 872; a Ctrl-Z at index 100 of it cuts the file to 972
  // bytes. An empty file gives an empty tail and writing starts at 0.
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

// Close this writer before the owner closes the handle or commits, or the text still in the buffer
// does not reach the file.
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
  // The limit is tested after appending, so a text is never split and the buffer may grow past
  // 4096 bytes.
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
  // Moves on only after Write has returned; a failed write leaves the offset where it was.
  offset_ += out.size();
}

void TextWriter::Close() {
  if (!handle_.IsOpen()) return;
  // Flushed while handle_ is still set, because FlushBuffer writes through it. If that raises, the
  // handle stays open and the destructor closes it when it is owned.
  FlushBuffer();
  const FileHandle h = std::exchange(handle_, FileHandle{});
  if (owned_) files_->Close(h);
}

}  // namespace qz
