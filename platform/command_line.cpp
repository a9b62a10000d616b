#include "platform/command_line.h"

namespace qz {

UsageRequest UsageRequestOf(std::span<const std::string> args) {
  if (args.empty()) return UsageRequest::None;
  const std::string& a = args.front();
  if (a == "--help" || a == "-h" || a == "-?" || a == "/?") return UsageRequest::Help;
  if (a == "--version") return UsageRequest::Version;
  return UsageRequest::None;
}

}  // namespace qz
