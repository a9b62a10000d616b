/*
 * Reads and sets permission bits through std::filesystem with error codes instead of exceptions,
 * and the creation mask through umask.
 */
#include "testing/file_modes.h"

#include <sys/stat.h>

#include <system_error>

namespace qz {

namespace fs = std::filesystem;

unsigned PermissionsOf(const fs::path& file) {
  std::error_code ec;
  const fs::file_status st = fs::status(file, ec);
  if (ec || !fs::exists(st)) return 0;
  return static_cast<unsigned>(st.permissions() & fs::perms::all);
}

bool SetPermissions(const fs::path& file, unsigned bits) {
  std::error_code ec;
  // With replace, bits missing from the argument are cleared, not kept.
  fs::permissions(file, static_cast<fs::perms>(bits) & fs::perms::all, fs::perm_options::replace,
                  ec);
  return !ec;
}

unsigned CreationMask() {
  // umask returns the old mask only while setting a new one, so the old one is put straight back.
  const mode_t mask = ::umask(022);
  ::umask(mask);
  return mask;
}

unsigned SetCreationMask(unsigned mask) { return ::umask(static_cast<mode_t>(mask)); }

}  // namespace qz
