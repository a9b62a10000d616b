// QZVIEW: the sysop's read-only window into a game. The command line, and
// the run of each of its modes on a platform whose files are read-only.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/folders.h"
#include "platform/platform.h"
#include "view/browser.h"

namespace qz {

enum class ViewMode { Browse, Plain, Json, Check, Publish };

struct ViewCommand {
  ViewMode Mode = ViewMode::Browse;
  std::optional<PageId> Page;  // browse and plain: the page named (none: every page in plain text)
  std::optional<uint32_t> PlayerSlot;  // "player N"
  std::optional<int> MapIndex;         // "map N"
  std::string Section;                 // json: the section named, or all
  std::optional<std::string> HtmlDir;  // publish: --html DIR
  std::vector<std::string> Bulletins;  // publish: each --bulletin FILE
  std::string Error;                   // not empty: the arguments are not understood
};

// Exit statuses besides --check's 0, 1 and 2.
inline constexpr int kViewStatusBadUse = 3;

ViewCommand ParseViewCommand(std::span<const std::string> args);
// The text QZVIEW prints for --help, -h, -? and /?.
std::string_view QzviewUsage();

// Runs the command: the browser on p's screen and keys, or the text it
// prints appended to `out` (UTF-8), a complaint to `err`; the web site and
// the bulletins through `folders` (the machine's own when null), never
// through p's files. Gives the exit status.
int RunView(Platform& p, const ViewCommand& command, std::string& out, std::string& err,
            Folders* folders = nullptr);

}  // namespace qz
