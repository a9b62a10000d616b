/*
 * Makes a directory with a random name for the lifetime of one object and deletes the tree in the
 * destructor. The constructor takes the parent from TemporaryDirectoryBase, adds a template ending
 * in six X's, and has MakeDirectoryFromTemplate fill them in and create the directory. The chosen
 * parent is shared by the whole process and read at each construction, so switching to memory does
 * not move directories made earlier.
 */
#include "testing/temp_dir.h"

#ifndef _WIN32
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <random>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace qz {

namespace {

// An empty path means nothing was chosen. The local static is built on first use, so it is ready
// even for calls made while other globals are being initialised.
std::filesystem::path& ChosenBase() {
  static std::filesystem::path base;
  return base;
}

}  // namespace

#ifndef _WIN32
std::filesystem::path TemporaryDirectoryBase() {
  if (!ChosenBase().empty()) return ChosenBase();
  const char* env = std::getenv("TMPDIR");
  // A TMPDIR that is set but empty counts as unset.
  return (env && *env) ? std::filesystem::path(env) : std::filesystem::path("/tmp");
}

bool PutTemporaryDirectoriesInMemory() {
  if (::access("/dev/shm", W_OK) != 0) return false;
  ChosenBase() = "/dev/shm";
  return true;
}

namespace {

char* MakeDirectoryFromTemplate(char* tmpl) { return ::mkdtemp(tmpl); }

}  // namespace
#else
std::filesystem::path TemporaryDirectoryBase() {
  if (!ChosenBase().empty()) return ChosenBase();
  return std::filesystem::temp_directory_path();
}

bool PutTemporaryDirectoriesInMemory() { return false; }

namespace {

// mkdtemp's twin: a new directory of a random name, made only if none such exists.
char* MakeDirectoryFromTemplate(char* tmpl) {
  static std::mt19937_64 draw{std::random_device{}()};
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  const size_t n = std::strlen(tmpl);
  for (int attempt = 0; attempt < 100; ++attempt) {
    // Relies on the template ending in its six placeholders. The - 1 leaves out the closing 0
    // byte, so 36 characters can be drawn.
    for (size_t i = n - 6; i < n; ++i) tmpl[i] = kLetters[draw() % (sizeof kLetters - 1)];
    std::error_code ec;
    // False with ec clear means the directory exists already; just that case goes on to another
    // attempt.
    if (std::filesystem::create_directory(std::filesystem::u8path(tmpl), ec)) return tmpl;
    if (ec) {
      errno = ec.value();
      return nullptr;
    }
  }
  errno = EEXIST;
  return nullptr;
}

}  // namespace
#endif

TemporaryDirectory::TemporaryDirectory(const std::string& prefix) {
  const std::string tmpl = (TemporaryDirectoryBase() / (prefix + "-XXXXXX")).string();
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  if (MakeDirectoryFromTemplate(buf.data()) == nullptr) {
    throw std::runtime_error("cannot make a temporary directory from " + tmpl + ": " +
                             std::strerror(errno));
  }
  text_ = buf.data();
  path_ = text_;
}

TemporaryDirectory::~TemporaryDirectory() {
  // A failed removal is reported in ec and dropped, since an exception leaving a destructor would
  // end the process.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

}  // namespace qz
