/*
 * Splits paths as plain text, without asking the disk: trailing separators go first, then the cut
 * falls at the last one left.
 */
#include "platform/folders.h"

namespace qz {

namespace {

bool IsSeparator(char c) {
#ifdef _WIN32
  return c == '/' || c == '\\';
#else
  return c == '/';
#endif
}

// The last character always stays, so "/" remains the root and does not become empty.
std::string WithoutTrailingSeparators(std::string path) {
  while (path.size() > 1 && IsSeparator(path.back())) path.pop_back();
  return path;
}

size_t LastSeparator(const std::string& path) {
  for (size_t i = path.size(); i > 0; --i)
    if (IsSeparator(path[i - 1])) return i - 1;
  return std::string::npos;
}

}  // namespace

std::string ParentOf(std::string path) {
  path = WithoutTrailingSeparators(std::move(path));
  const size_t at = LastSeparator(path);
  if (at == std::string::npos) return ".";
  if (at == 0) return path.substr(0, 1);
#ifdef _WIN32
  // "C:\games" gives "C:\" with its slash, since a bare "C:" means that drive's current directory.
  if (at == 2 && path[1] == ':') return path.substr(0, 3);
#endif
  return path.substr(0, at);
}

std::string LastNameOf(std::string path) {
  path = WithoutTrailingSeparators(std::move(path));
  const size_t at = LastSeparator(path);
  // The root "/" gives an empty name.
  return at == std::string::npos ? path : path.substr(at + 1);
}

}  // namespace qz
