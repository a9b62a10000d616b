#include "platform/run_end.h"

#include <cstdio>
#include <utility>

namespace qz {

int ExitStatusOf(const RunEnd& end) {
  switch (end.Kind) {
    case EndKind::Halt:
    case EndKind::RunTimeError:
      return end.Code & 0xFF;
    case EndKind::InputEnded:
      return 1;
    case EndKind::Signalled:
      return 128 + end.Code;
  }
  return 1;
}

std::string RunTimeErrorReportLine(const RunEnd& end) {
  if (end.Kind != EndKind::RunTimeError) return {};
  char place[16];
  std::snprintf(place, sizeof place, "%04X:%04X", static_cast<unsigned>(end.Place.Segment),
                static_cast<unsigned>(end.Place.Offset));
  return "Runtime error " + std::to_string(end.Code) + " at " + place + ".";
}

void RaiseHalt(uint16_t code) {
  RunEnd end;
  end.Kind = EndKind::Halt;
  end.Code = code;
  throw end;
}

void RaiseRunTimeError(uint16_t code, ErrorPlace place, std::string detail) {
  RunEnd end;
  end.Kind = EndKind::RunTimeError;
  end.Code = code;
  end.Place = place;
  end.Detail = std::move(detail);
  throw end;
}

}  // namespace qz
