// File permissions as the tests state them: the nine permission bits as an
// octal number (0640), read and set through the portable file system
// library, and the creation mask new files are made under. Test support.
#pragma once

#include <filesystem>

namespace qz {

// The permission bits (0777 at most) of a file; 0 when it cannot be read.
unsigned PermissionsOf(const std::filesystem::path& file);
// Sets them; false when that fails.
bool SetPermissions(const std::filesystem::path& file, unsigned bits);

// The creation mask of the process (its umask).
unsigned CreationMask();
// Sets it and gives back the one it had.
unsigned SetCreationMask(unsigned mask);

}  // namespace qz
