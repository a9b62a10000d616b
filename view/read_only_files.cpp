/*
 * Turns down the calls that would change the game by throwing through one helper, which words the
 * message from the operation and, where one is given, a name. Open alone can go on to the wrapped
 * Files, and only in ReadOnly mode.
 */
#include "view/read_only_files.h"

#include <stdexcept>
#include <string>

namespace qz {

namespace {

// Being [[noreturn]], it lets TryLockRun and TryLock end without a return value. An empty name is
// left out of the message.
[[noreturn]] void Refuse(const char* what, std::string_view name = {}) {
  std::string text = "QZVIEW changes no file, yet asked to ";
  text += what;
  if (!name.empty()) {
    text += " ";
    text += name;
  }
  throw std::logic_error(text);
}

}  // namespace

FileHandle ReadOnlyFiles::Open(std::string_view name, OpenMode mode, uint32_t recordSize,
                               Permissions perms) {
  // Tested first, so a refused mode never reaches the inner Open.
  if (mode != OpenMode::ReadOnly) Refuse("open for writing", name);
  return inner_.Open(name, mode, recordSize, perms);
}

void ReadOnlyFiles::Write(FileHandle, uint64_t, std::span<const uint8_t>) { Refuse("write"); }
void ReadOnlyFiles::Truncate(FileHandle, uint64_t) { Refuse("truncate"); }
void ReadOnlyFiles::Sync(FileHandle) { Refuse("flush a file"); }
void ReadOnlyFiles::Rename(std::string_view from, std::string_view) { Refuse("rename", from); }
void ReadOnlyFiles::Remove(std::string_view name) { Refuse("remove", name); }
void ReadOnlyFiles::SyncDirectory(std::string_view name) { Refuse("flush the directory of", name); }
void ReadOnlyFiles::CarryOwnerAndMode(std::string_view, std::string_view to, Permissions) {
  Refuse("change the owner and mode of", to);
}
void ReadOnlyFiles::RequireWritable(std::string_view name) { Refuse("test for writing", name); }
bool ReadOnlyFiles::TryLockRun() { Refuse("take the run lock"); }

// The caller holds just a handle, so the inner Files supplies the name for the message.
bool ReadOnlyFiles::TryLock(FileHandle h) { Refuse("lock", inner_.NameOf(h)); }

void ReadOnlyFiles::MakeFolder(std::string_view name) { Refuse("make the folder", name); }

void ReadOnlyFiles::RemoveFolder(std::string_view name) { Refuse("remove the folder", name); }

}  // namespace qz
