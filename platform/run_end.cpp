/*
 * Raises the ends of a run and words them for the exit status and the two report lines. The Raise
 * functions fill a RunEnd and throw it; the other functions only read one, and both report lines
 * share PlaceText.
 */
#include "platform/run_end.h"

#include <cstdio>
#include <utility>

namespace qz {

int ExitStatusOf(const RunEnd& end) {
  switch (end.Kind) {
    case EndKind::Halt:
    // Only the low eight bits are kept: 203 stays 203.
    case EndKind::RunTimeError: return end.Code & 0xFF;
    case EndKind::InputEnded: return 1;
    // The shell's convention for a signal: SIGTERM, 15, gives 143.
    case EndKind::Signalled: return 128 + end.Code;
  }
  return 1;
}

namespace {

std::string PlaceText(const ErrorPlace& p) {
  // Two 16-bit numbers need at most nine characters and the closing zero.
  char place[16];
  std::snprintf(place, sizeof place, "%04X:%04X", static_cast<unsigned>(p.Segment),
                static_cast<unsigned>(p.Offset));
  return place;
}

}  // namespace

std::string RunTimeErrorReportLine(const RunEnd& end) {
  if (end.Kind != EndKind::RunTimeError) return {};
  return "Runtime error " + std::to_string(end.Code) + " at " + PlaceText(end.Place) + ".";
}

std::string RunTimeErrorStandardErrorLine(std::string_view program, const RunEnd& end) {
  if (end.Kind != EndKind::RunTimeError) return {};
  std::string line(program);
  for (const std::string* part : {&end.Detail, &end.Action, &end.Reason}) {
    // An empty part is skipped together with its separator, so no doubled colon appears.
    if (part->empty()) continue;
    line += ": ";
    line += *part;
  }
  line += " (run-time error " + std::to_string(end.Code) + " at " + PlaceText(end.Place) + ")";
  return line;
}

void RaiseHalt(uint16_t code, std::string detail) {
  RunEnd end;
  end.Kind = EndKind::Halt;
  end.Code = code;
  end.Detail = std::move(detail);
  throw end;
}

void RaiseRunTimeError(uint16_t code, ErrorPlace place, std::string detail, std::string action,
                       std::string reason) {
  RunEnd end;
  end.Kind = EndKind::RunTimeError;
  end.Code = code;
  end.Place = place;
  end.Detail = std::move(detail);
  end.Action = std::move(action);
  end.Reason = std::move(reason);
  throw end;
}

}  // namespace qz
