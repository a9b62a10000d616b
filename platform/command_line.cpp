/*
 * Settles help and version requests from the first argument alone: UsageRequestOf classifies it,
 * and AnswerUsageRequest prints the matching text and gives an exit status, or gives nothing so
 * that the caller carries on.
 */
#include "platform/command_line.h"

#include <cstdio>

namespace qz {

UsageRequest UsageRequestOf(std::span<const std::string> args) {
  if (args.empty()) return UsageRequest::None;
  const std::string& a = args.front();
  if (a == "--help" || a == "-h" || a == "-?" || a == "/?") return UsageRequest::Help;
  if (a == "--version") return UsageRequest::Version;
  return UsageRequest::None;
}

std::string VersionLine(std::string_view program) {
  return std::string(program) + " (Krathmor II sysop utilities) " QZ_VERSION;
}

std::optional<int> AnswerUsageRequest(std::span<const std::string> args, std::string_view program,
                                      std::string_view usageText) {
  std::string text;
  switch (UsageRequestOf(args)) {
    case UsageRequest::None: return std::nullopt;
    case UsageRequest::Help: text = usageText; break;
    case UsageRequest::Version: text = VersionLine(program) + "\n"; break;
  }
  // fwrite may only fill the buffer, so a full disk can first show in fflush; both must succeed
  // for status 0.
  const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
  return written && std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace qz
