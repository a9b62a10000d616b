#include "fuzz/fuzz_env.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "platform/errors.h"
#include "platform/run_end.h"
#include "platform/text.h"

namespace qz::fuzz {

void Fail(const char* file, int line, const std::string& what) {
  std::fprintf(stderr, "\n==fuzz== invariant broken at %s:%d\n==fuzz== %s\n", file, line, what.c_str());
  std::fflush(stderr);
  std::abort();
}

std::string Describe(const RunEnd& end) {
  std::string kind;
  switch (end.Kind) {
    case EndKind::Halt: kind = "halt"; break;
    case EndKind::RunTimeError: kind = "run-time error"; break;
    case EndKind::InputEnded: kind = "input ended"; break;
    case EndKind::Signalled: kind = "signalled"; break;
  }
  char place[32];
  std::snprintf(place, sizeof place, "%04X:%04X", end.Place.Segment, end.Place.Offset);
  return kind + " " + std::to_string(end.Code) + " at " + place + " (" + end.Detail + ")";
}

std::string Hex(std::string_view bytes, size_t max) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < bytes.size() && i < max; ++i) {
    const auto b = static_cast<uint8_t>(bytes[i]);
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  if (bytes.size() > max) out += "...(" + std::to_string(bytes.size()) + " bytes)";
  return out;
}

std::vector<std::string> TextLines(std::string_view bytes) {
  std::vector<std::string> lines;
  std::string line;
  bool open = false;  // a line has begun
  for (size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == 26) break;
    if (c == '\n' || (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')) {
      if (c == '\r') ++i;
      lines.push_back(line);
      line.clear();
      open = false;
      continue;
    }
    line += c;
    open = true;
  }
  if (open) lines.push_back(line);
  return lines;
}

std::vector<int> TextTokens(std::string_view bytes) {
  std::vector<int> out;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c == 26) break;
    if (c == '\n' || (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')) {
      if (c == '\r') ++i;
      out.push_back(kLineEnd);
    } else {
      out.push_back(c);
    }
  }
  return out;
}

// ------------------------------------------------------------ MemoryFiles

namespace {

ErrorPlace PlaceFor(std::string_view name, FileOp op, uint64_t offset = 0, uint32_t recordSize = 1) {
  return FilePlace(name, op, offset / (recordSize == 0 ? 1 : recordSize));
}

[[noreturn]] void RaiseErrno(int err, ErrorPlace place, std::string_view name) {
  RaiseRunTimeError(RunTimeCodeForErrno(err), place, std::string(name));
}

}  // namespace

std::string MemoryFiles::Key(std::string_view name) {
  return UpperCaseText(name);
}

bool MemoryFiles::Exists(std::string_view name) { return files_.count(Key(name)) != 0; }

FileHandle MemoryFiles::Open(std::string_view name, OpenMode mode, uint32_t recordSize,
                             Permissions perms) {
  (void)perms;
  const std::string key = Key(name);
  auto it = files_.find(key);
  Data data;
  switch (mode) {
    case OpenMode::ReadOnly:
    case OpenMode::ReadWrite:
      if (it == files_.end()) RaiseErrno(ENOENT, PlaceFor(name, FileOp::Open), name);
      data = it->second.second;
      break;
    case OpenMode::CreateTruncate:
      if (it == files_.end()) {
        data = std::make_shared<std::vector<uint8_t>>();
        files_[key] = {std::string(name), data};
      } else {
        data = it->second.second;
        data->clear();
      }
      break;
    case OpenMode::CreateExclusive:
      if (it != files_.end()) RaiseErrno(EEXIST, PlaceFor(name, FileOp::CreateExclusive), name);
      data = std::make_shared<std::vector<uint8_t>>();
      files_[key] = {std::string(name), data};
      break;
  }
  size_t slot = 0;
  while (slot < handles_.size() && handles_[slot].File) ++slot;
  if (slot == handles_.size()) handles_.emplace_back();
  handles_[slot] = Entry{data, std::string(name), recordSize == 0 ? 1 : recordSize};
  return FileHandle{static_cast<int>(slot)};
}

MemoryFiles::Entry& MemoryFiles::Handle(FileHandle h, FileOp op, uint64_t offset) {
  if (h.Id < 0 || static_cast<size_t>(h.Id) >= handles_.size() ||
      !handles_[static_cast<size_t>(h.Id)].File) {
    RaiseErrno(EBADF, PlaceFor({}, op, offset), "a file that is not open");
  }
  return handles_[static_cast<size_t>(h.Id)];
}

size_t MemoryFiles::ReadSome(FileHandle h, uint64_t offset, std::span<uint8_t> out) {
  const Entry& e = Handle(h, FileOp::Read, offset);
  const std::vector<uint8_t>& d = *e.File;
  if (offset >= d.size()) return 0;
  const size_t n = std::min<uint64_t>(out.size(), d.size() - offset);
  std::memcpy(out.data(), d.data() + offset, n);
  return n;
}

void MemoryFiles::Write(FileHandle h, uint64_t offset, std::span<const uint8_t> data) {
  Entry& e = Handle(h, FileOp::Write, offset);
  if (data.empty()) return;
  if (offset + data.size() > kDiskSize) RaiseErrno(ENOSPC, PlaceOf(h, FileOp::Write, offset), e.Name);
  std::vector<uint8_t>& d = *e.File;
  if (d.size() < offset + data.size()) d.resize(offset + data.size());
  std::memcpy(d.data() + offset, data.data(), data.size());
}

uint64_t MemoryFiles::Length(FileHandle h) { return Handle(h, FileOp::Length, 0).File->size(); }

void MemoryFiles::Truncate(FileHandle h, uint64_t length) {
  Entry& e = Handle(h, FileOp::Truncate, length);
  if (length > kDiskSize) RaiseErrno(ENOSPC, PlaceOf(h, FileOp::Truncate, length), e.Name);
  e.File->resize(length);
}

void MemoryFiles::Sync(FileHandle h) { (void)Handle(h, FileOp::Sync, 0); }

void MemoryFiles::Close(FileHandle h) {
  Entry& e = Handle(h, FileOp::Close, 0);
  e = Entry{};
}

void MemoryFiles::Rename(std::string_view from, std::string_view to) {
  auto it = files_.find(Key(from));
  if (it == files_.end()) RaiseErrno(ENOENT, PlaceFor(from, FileOp::Rename), from);
  Data data = it->second.second;
  files_.erase(it);
  auto target = files_.find(Key(to));
  // A renamed file keeps the spelling of the name it replaces, as the real
  // directory does when it matches the target without regard to case.
  std::string spelled = target == files_.end() ? std::string(to) : target->second.first;
  files_[Key(to)] = {spelled, data};
}

void MemoryFiles::Remove(std::string_view name) {
  if (files_.erase(Key(name)) == 0) RaiseErrno(ENOENT, PlaceFor(name, FileOp::Delete), name);
}

// Nothing in memory outlives the process: there is no disk to flush to.
void MemoryFiles::SyncDirectory(std::string_view name) { (void)name; }

void MemoryFiles::CarryOwnerAndMode(std::string_view from, std::string_view to, Permissions perms) {
  (void)perms;
  if (!Exists(from)) RaiseErrno(ENOENT, PlaceFor(from, FileOp::Permissions), from);
  if (!Exists(to)) RaiseErrno(ENOENT, PlaceFor(to, FileOp::Permissions), to);
}

void MemoryFiles::CloseQuietly(FileHandle h) noexcept {
  if (h.Id < 0 || static_cast<size_t>(h.Id) >= handles_.size()) return;
  handles_[static_cast<size_t>(h.Id)] = Entry{};
}

ErrorPlace MemoryFiles::PlaceOf(FileHandle h, FileOp op, uint64_t offset) const {
  if (h.Id < 0 || static_cast<size_t>(h.Id) >= handles_.size()) return PlaceFor({}, op);
  const Entry& e = handles_[static_cast<size_t>(h.Id)];
  return PlaceFor(e.Name, op, offset, e.RecordSize);
}

void MemoryFiles::Put(std::string_view name, std::string_view bytes) {
  auto data = std::make_shared<std::vector<uint8_t>>(bytes.begin(), bytes.end());
  files_[Key(name)] = {std::string(name), data};
}

std::optional<std::string> MemoryFiles::Get(std::string_view name) const {
  auto it = files_.find(Key(name));
  if (it == files_.end()) return std::nullopt;
  const auto& d = *it->second.second;
  return std::string(d.begin(), d.end());
}

std::vector<std::string> MemoryFiles::Names() const {
  std::vector<std::string> out;
  for (const auto& [key, entry] : files_) out.push_back(entry.first);
  return out;
}

void MemoryFiles::Clear() {
  files_.clear();
  handles_.clear();
}

size_t MemoryFiles::OpenHandles() const {
  size_t n = 0;
  for (const Entry& e : handles_) n += e.File ? 1 : 0;
  return n;
}

// -------------------------------------------------------------------- Env

namespace {

std::string MakeDirectory() {
  const char* base = std::getenv("TMPDIR");
  std::string tmpl = (base && *base) ? base : "/tmp";
  tmpl += "/qz-fuzz-XXXXXX";
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  if (!mkdtemp(buf.data())) {
    std::fprintf(stderr, "cannot make a directory from %s: %s\n", tmpl.c_str(), std::strerror(errno));
    std::abort();
  }
  return std::string(buf.data());
}

struct DirectoryRemover {
  std::string dir;
  ~DirectoryRemover() {
    std::error_code ec;
    if (!dir.empty()) std::filesystem::remove_all(dir, ec);
  }
};

}  // namespace

Env::Env() : clock_(ClockReading{9, 5, 0, 0, 1990, 3, 5, 1}) {
  const char* disk = std::getenv("QZ_FUZZ_DISK");
  if (disk && *disk && std::string(disk) != "0") {
    dir_ = MakeDirectory();
    static DirectoryRemover remover;
    remover.dir = dir_;
    files_ = MakePosixFiles(dir_);
  } else {
    auto memory = std::make_unique<MemoryFiles>();
    memory_ = memory.get();
    files_ = std::move(memory);
  }
  platform_ = std::make_unique<Platform>(Platform{*files_, clock_, random_, screen_, keys_});
}

Env& Env::Get() {
  static Env env;
  return env;
}

void Env::Put(std::string_view name, std::string_view bytes) {
  if (memory_) {
    memory_->Put(name, bytes);
    return;
  }
  const std::string path = dir_ + "/" + std::string(name);
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) Fail(__FILE__, __LINE__, "cannot create " + path + ": " + std::strerror(errno));
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) Fail(__FILE__, __LINE__, "cannot write " + path + ": " + std::strerror(errno));
    done += static_cast<size_t>(n);
  }
  ::close(fd);
}

std::optional<std::string> Env::Read(std::string_view name) const {
  if (memory_) return memory_->Get(name);
  // Looked up without regard to case, as the programs see the directory.
  std::error_code ec;
  std::string want(name);
  for (char& c : want) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (const auto& entry : std::filesystem::directory_iterator(dir_, ec)) {
    std::string have = entry.path().filename().string();
    for (char& c : have) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (have != want) continue;
    const int fd = ::open(entry.path().c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string out;
    char chunk[8192];
    for (;;) {
      const ssize_t n = ::read(fd, chunk, sizeof chunk);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      out.append(chunk, static_cast<size_t>(n));
    }
    ::close(fd);
    return out;
  }
  return std::nullopt;
}

std::vector<std::string> Env::Names() const {
  if (memory_) return memory_->Names();
  std::vector<std::string> out;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(dir_, ec)) {
    out.push_back(entry.path().filename().string());
  }
  return out;
}

void Env::Clear() {
  if (memory_) {
    memory_->Clear();
    return;
  }
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(dir_, ec)) {
    std::filesystem::remove_all(entry.path(), ec);
  }
}

size_t Env::OpenHandles() const { return memory_ ? memory_->OpenHandles() : 0; }

}  // namespace qz::fuzz
