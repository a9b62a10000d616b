/*
 * Builds a FileStamp from one stat call, so time and size belong together.
 */
#include "testing/file_times.h"

#ifndef _WIN32
#include <sys/stat.h>

namespace qz {

std::optional<FileStamp> StampOf(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  // Widened to 64 bits before multiplying: 2 s and 5 ns give 2'000'000'005.
  return FileStamp{int64_t{st.st_mtim.tv_sec} * 1'000'000'000 + st.st_mtim.tv_nsec,
                   static_cast<uint64_t>(st.st_size)};
}

}  // namespace qz
#endif  // Windows: windows/file_times.cpp
