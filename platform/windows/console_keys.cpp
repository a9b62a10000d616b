#include "platform/windows/console_keys.h"

#include <algorithm>

#include "platform/keyboard.h"
#include "platform/screen.h"

namespace qz::win {

namespace {

// More repeats than anybody holds a key for: a damaged record cannot fill
// the memory.
constexpr uint16_t kMaxRepeat = 256;

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

}  // namespace

void AppendKeyCodes(const ConsoleKeyEvent& event, std::string& out) {
  // The console hands a character entered with Alt and the keypad over in
  // the release of Alt; every other release is no key.
  if (!event.KeyDown && !(event.VirtualKeyCode == kVkMenu && event.UnicodeChar != 0)) return;

  std::string codes;
  const char16_t c = event.UnicodeChar;
  auto extended = [](uint8_t scan) {
    return std::string{static_cast<char>(kKeyExtended), static_cast<char>(scan)};
  };
  if (c == 0) {
    switch (event.VirtualKeyCode) {
      case kVkUp: codes = extended(kScanUp); break;
      case kVkDown: codes = extended(kScanDown); break;
      case kVkLeft: codes = extended(kScanLeft); break;
      case kVkRight: codes = extended(kScanRight); break;
      case kVkHome: codes = extended(kScanHome); break;
      case kVkEnd: codes = extended(kScanEnd); break;
      case kVkPrior: codes = extended(kScanPgUp); break;
      case kVkNext: codes = extended(kScanPgDn); break;
      case kVkCancel: codes = {static_cast<char>(kCtrlC)}; break;
      // Some consoles (wine's among them) give Esc with no character.
      case kVkEscape: codes = {static_cast<char>(kKeyEsc)}; break;
      default: break;
    }
  } else if (c == kKeyTab && event.VirtualKeyCode == kVkTab &&
             (event.ControlKeyState & kShiftPressed) != 0) {
    codes = extended(kScanShiftTab);
  } else if (IsHighSurrogate(c)) {
    codes = "?";  // no character beyond 16 bits is in code page 437
  } else if (IsLowSurrogate(c)) {
    // the second half of a pair whose '?' has been given
  } else if (c == 10) {
    codes = {static_cast<char>(kKeyEnter)};  // Ctrl+Enter
  } else if (c == 127) {
    codes = {static_cast<char>(kKeyBackspace)};  // Ctrl+Backspace
  } else {
    codes = std::string(1, static_cast<char>(Cp437OfUnicode(c)));
  }
  const uint16_t times = std::clamp<uint16_t>(event.RepeatCount, 1, kMaxRepeat);
  for (uint16_t i = 0; i < times && !codes.empty(); ++i) out += codes;
}

}  // namespace qz::win
