// StampOf on Windows (file_times.h): the attributes read by name, with no
// handle opened.
#include <windows.h>

#include "testing/file_times.h"

namespace qz {

std::optional<FileStamp> StampOf(const std::filesystem::path& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!::GetFileAttributesExW(path.wstring().c_str(), GetFileExInfoStandard, &data))
    return std::nullopt;
  const uint64_t ticks =
      (uint64_t{data.ftLastWriteTime.dwHighDateTime} << 32) | data.ftLastWriteTime.dwLowDateTime;
  constexpr int64_t k1601To1970 = 116444736000000000;  // in steps of 100 ns
  return FileStamp{(static_cast<int64_t>(ticks) - k1601To1970) * 100,
                   (uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow};
}

}  // namespace qz
