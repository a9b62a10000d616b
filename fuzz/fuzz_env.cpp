/*
 * Backs the fuzz targets with one process-wide game directory, plus the helpers that word and
 * raise a failure. The environment variable QZ_FUZZ_DISK decides once, on construction, whether
 * the directory lives in memory or in a temporary folder. From then on a non-null memory_ sends
 * the directory methods to the memory files, and a null one to the disk under dir_. State carries
 * over between inputs, so a target clears the directory before it puts its own files there.
 */
#include "fuzz/fuzz_env.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "platform/errors.h"
#include "platform/run_end.h"
#include "platform/text.h"

namespace qz::fuzz {

void Fail(const char* file, int line, const std::string& what) {
  std::fprintf(stderr, "\n==fuzz== invariant broken at %s:%d\n==fuzz== %s\n", file, line,
               what.c_str());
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

// Shows at most max bytes, then the full length if some were left out. The cast to unsigned
// matters: a byte such as 0xA5 could otherwise be negative and index outside digits; here it gives
// "a5".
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

// A CR counts as a line end only with an LF right after it; alone it stays a character. So
// "a\r\nb\rc" gives 97, 256, 98, 13, 99. The value 256 cannot clash with a byte.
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

// -------------------------------------------------------------------- Env

namespace {

// Whole-file writes and reads on the disk directory, beside the file layer.
bool WriteWhole(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the buffer, so a write that fails only then still shows in the state returned
  // below.
  out.close();
  return static_cast<bool>(out);
}

std::optional<std::string> ReadWhole(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

Env::Env() : clock_(ClockReading{9, 5, 0, 0, 1990, 3, 5, 1}) {
  const char* disk = std::getenv("QZ_FUZZ_DISK");
  // Unset, empty and "0" all mean memory; any other value, even "no", selects the disk.
  if (disk && *disk && std::string(disk) != "0") {
    try {
      temp_ = std::make_unique<TemporaryDirectory>("qz-fuzz");
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s\n", e.what());
      std::abort();
    }
    dir_ = temp_->Text();
    files_ = MakeSystemFiles(dir_);
  } else {
    auto memory = std::make_unique<MemoryFiles>();
    // Taken before the move, which leaves the local pointer null. files_ owns the object; memory_
    // only points at it.
    memory_ = memory.get();
    files_ = std::move(memory);
  }
  // Must follow both branches, because files_ is null until one of them has filled it.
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
  if (!WriteWhole(path, bytes)) Fail(__FILE__, __LINE__, "cannot write " + path);
}

std::optional<std::string> Env::Read(std::string_view name) const {
  if (memory_) return memory_->Get(name);
  // Looked up without regard to case, as the programs see the directory.
  std::error_code ec;
  std::string want(name);
  // toupper needs a value in unsigned char range, hence the inner cast.
  for (char& c : want) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (const auto& entry : std::filesystem::directory_iterator(dir_, ec)) {
    std::string have = entry.path().filename().string();
    for (char& c : have) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (have != want) continue;
    return ReadWhole(entry.path());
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
    // remove_all also takes subfolders with their contents, which a plain remove would refuse.
    std::filesystem::remove_all(entry.path(), ec);
  }
}

size_t Env::OpenHandles() const { return memory_ ? memory_->OpenHandles() : 0; }

}  // namespace qz::fuzz
