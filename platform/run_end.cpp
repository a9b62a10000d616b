#include "platform/run_end.h"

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
