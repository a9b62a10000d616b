// A file's modification time as finely as the machine keeps it, and its
// size, read by name without opening the file, for tests that check a run
// left a file (or a directory's list of names) untouched, or that watch a
// file another process makes and removes. std::filesystem gives whole
// seconds on Windows (MinGW's library), too coarse to see a change made
// within the same second; and on Windows a file removed while another
// process holds it open stays in place until that process closes it, so a
// watcher must not open it. Test support.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace qz {

struct FileStamp {
  // Nanoseconds since 1970 (in steps of 100 on Windows) of the last change
  // to the file's bytes, or to the directory's names.
  int64_t modifiedNs = 0;
  uint64_t size = 0;  // of a regular file
};

// The stamp of a file or directory; none when there is no such name.
std::optional<FileStamp> StampOf(const std::filesystem::path& path);

// StampOf(path)->modifiedNs; -1 when there is no such name.
inline int64_t ModificationTimeNs(const std::filesystem::path& path) {
  const auto stamp = StampOf(path);
  return stamp ? stamp->modifiedNs : -1;
}

}  // namespace qz
