/*
 * Makes uniquely named temporary directories and removes them, contents included, when their
 * object is destroyed. The base is the one chosen by PutTemporaryDirectoriesInMemory, else TMPDIR
 * if not empty, else /tmp; a choice affects only directories made after it.
 */
#include "platform/testing/temp_dir.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace qz {

namespace {

std::filesystem::path& ChosenBase() {
  static std::filesystem::path base;
  return base;
}

}  // namespace

std::filesystem::path TemporaryDirectoryBase() {
  if (!ChosenBase().empty()) return ChosenBase();
  const char* env = std::getenv("TMPDIR");
  return (env && *env) ? std::filesystem::path(env) : std::filesystem::path("/tmp");
}

bool PutTemporaryDirectoriesInMemory() {
  if (::access("/dev/shm", W_OK) != 0) return false;
  ChosenBase() = "/dev/shm";
  return true;
}

TemporaryDirectory::TemporaryDirectory(const std::string& prefix) {
  const std::string tmpl = (TemporaryDirectoryBase() / (prefix + "-XXXXXX")).string();
  // mkdtemp writes the final name over the X's, so it needs a writable, null-terminated copy.
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  if (::mkdtemp(buf.data()) == nullptr) {
    throw std::runtime_error("cannot make a temporary directory from " + tmpl + ": " +
                             std::strerror(errno));
  }
  text_ = buf.data();
  path_ = text_;
}

TemporaryDirectory::~TemporaryDirectory() {
  std::error_code ec;
  // The error_code form reports failure without throwing a filesystem error out of the destructor;
  // the result is ignored.
  std::filesystem::remove_all(path_, ec);
}

}  // namespace qz
