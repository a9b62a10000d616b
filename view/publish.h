// Putting what QZVIEW writes for the board in place, whole or not at all,
// outside the game (the game's files stay read-only): a folder (the web
// site) built beside its target and exchanged with it in one step, and a
// file (a bulletin) written beside its target and renamed over it.
//
// The folder is exchanged, not linked: the target stays a plain folder, so
// a web server that will not follow links still serves it and Windows needs
// no right to make links. On Linux the exchange is one step
// (renameat2 RENAME_EXCHANGE): the target always holds a whole site, and a
// reader that holds the old site's files open goes on reading them. Where
// there is no such step (Windows, a file system without it) the old folder
// is renamed aside and the new one into its place: for that moment the
// target is missing, never half written.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/folders.h"
#include "view/html_site.h"

namespace qz {

// Makes `files` the whole content of the folder `dir` (a missing or empty
// folder, or one whose names include `marker`; a symbolic link is followed
// and the folder it names is replaced). The new folder is built beside it,
// under its name and ".qzview-new", each file flushed to the disk, then put
// in place; the old one is removed. Gives "" when done, or why `dir` was
// refused, with nothing changed. A failure of the system raises a run-time
// error, leaving `dir` as it was.
std::string ReplaceFolder(Folders& folders, const std::string& dir,
                          const std::vector<SiteFile>& files, std::string_view marker);

// Replaces the file `path` (or makes it) with `bytes` in one rename
// (FileReplacement: the old file's owner and mode kept).
void ReplaceFile(Folders& folders, const std::string& path, std::string_view bytes);

}  // namespace qz
