/*
 * Gives a test its own directory on disk and reads, writes and probes files there by direct POSIX
 * calls. The constructor makes the directory before anything that is built on it, and the
 * destructor deletes the tree. Setup and writing throw on failure; a file that cannot be opened
 * reads as empty.
 */
#include "platform/testing.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <vector>

namespace qz {

namespace {

std::string MakeTempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string tmpl = (base && *base) ? base : "/tmp";
  tmpl += "/qz-test-XXXXXX";
  // mkdtemp overwrites the X's in place, so it needs a writable, null-terminated copy.
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  if (!mkdtemp(buf.data())) {
    throw std::runtime_error("cannot make a test directory from " + tmpl + ": " +
                             std::strerror(errno));
  }
  return std::string(buf.data());
}

}  // namespace

TestPlatform::TestPlatform(ClockReading start)
    : dir_(MakeTempDir()),
      files(MakePosixFiles(dir_)),
      clock(start),
      platform_{*files, clock, random, screen, keys} {}

TestPlatform::~TestPlatform() {
  // With an error code remove_all reports failure without throwing, which would terminate the
  // program in a destructor.
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
}

void TestPlatform::WriteFile(const std::string& name, const std::string& bytes) const {
  const std::string path = PathOf(name);
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) throw std::runtime_error("cannot create " + path + ": " + std::strerror(errno));
  // A write may take fewer bytes: after 4096 of 10000, the next starts at offset 4096 with 5904
  // left.
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // Saved first, since close may change errno.
      const int err = errno;
      ::close(fd);
      throw std::runtime_error("cannot write " + path + ": " + std::strerror(err));
    }
    done += static_cast<size_t>(n);
  }
  ::close(fd);
}

std::string TestPlatform::ReadFile(const std::string& name) const {
  const int fd = ::open(PathOf(name).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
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

bool TestPlatform::Has(const std::string& name) const {
  struct stat st {};
  // lstat does not follow links, so a dangling symlink counts as present.
  return ::lstat(PathOf(name).c_str(), &st) == 0;
}

}  // namespace qz
