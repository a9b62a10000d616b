// Folders outside the game directory that a program writes whole and puts
// in place in one step: QZVIEW's web site, and the folders that hold its
// bulletins. Paths are as the user gave them, relative to the current
// directory unless absolute, and letter case counts as the system counts it.
// The game's own files never pass through here: they go through Files,
// which for QZVIEW refuses every change. Every failure raises a run-time
// error (run_end.h) with the path's place (file code 0, errors.h); each
// backend (platform/posix/, platform/windows/) gives its own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/files.h"

namespace qz {

class Folders {
 public:
  enum class Kind : uint8_t { Missing, Folder, File, Other };
  virtual ~Folders() = default;

  // What stands at the path, symbolic links followed; Missing also for a
  // link that leads nowhere.
  virtual Kind KindOf(const std::string& path) = 0;
  // The path of an existing folder with every symbolic link followed, so
  // that what is replaced is the folder a link names and the link stays;
  // the path as given where the system keeps no such links.
  virtual std::string Resolved(const std::string& path) = 0;
  // The names in a folder (not "." and ".."), in no particular order.
  virtual std::vector<std::string> Names(const std::string& path) = 0;
  // Makes the folder `path`, which must not exist. When `like` is a folder,
  // the new one gets its owner, group and mode as far as this program may
  // set them; otherwise, as root, the owner and group of its parent folder.
  virtual void Make(const std::string& path, const std::string& like) = 0;
  // Exchanges two existing folders' names in one step, so that each name
  // always leads to a whole folder. False, with nothing changed, where the
  // system or its file system has no such step.
  virtual bool Exchange(const std::string& a, const std::string& b) = 0;
  // Renames a folder to a name that does not exist.
  virtual void Rename(const std::string& from, const std::string& to) = 0;
  // Removes a folder and everything in it; a symbolic link inside is
  // removed, never followed. Nothing to do when it does not exist.
  virtual void RemoveTree(const std::string& path) = 0;
  // The names in the folder (created, renamed, removed) are on the disk.
  virtual void Sync(const std::string& path) = 0;
  // The files of a folder, writable, named relative to it.
  virtual std::unique_ptr<Files> FilesIn(const std::string& path) = 0;
};

// The machine's own folders.
std::unique_ptr<Folders> MakeSystemFolders();

// The folder that holds a path ("." for a bare name) and the path's last
// name, with either slash on Windows and "/" elsewhere; trailing slashes of
// the path are left out first.
std::string ParentOf(std::string path);
std::string LastNameOf(std::string path);

}  // namespace qz
