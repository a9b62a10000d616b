// Temporary directories for tests, the fuzz targets and the developer tools.
#pragma once

#include <filesystem>
#include <string>

namespace qz {

// A fresh directory "<prefix>-XXXXXX" under the base of temporary
// directories (TemporaryDirectoryBase), removed with all it holds when
// destroyed. Throws std::runtime_error when it cannot be made.
class TemporaryDirectory {
 public:
  explicit TemporaryDirectory(const std::string& prefix = "qz-test");
  ~TemporaryDirectory();
  TemporaryDirectory(const TemporaryDirectory&) = delete;
  TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  const std::string& Text() const { return text_; }

 private:
  std::filesystem::path path_;
  std::string text_;
};

// Where temporary directories are made: the memory file system when
// PutTemporaryDirectoriesInMemory chose it, else TMPDIR, else /tmp.
std::filesystem::path TemporaryDirectoryBase();

// For tests that make thousands of directories and flush each file they
// write: from now on this process makes its temporary directories in memory
// (/dev/shm) when the machine has it and it is writable. True when it does.
bool PutTemporaryDirectoriesInMemory();

}  // namespace qz
