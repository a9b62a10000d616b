// The Windows console's key events (the KEY_EVENT records ReadConsoleInputW
// gives) turned into the key codes the programs read, the same codes the
// Linux keyboard gives for the same keys:
//
//   Up and Down arrows (also the keypad's, NumLock off)   0, 72 and 0, 80
//   Left and Right arrows, Home, End, PgUp, PgDn          0, 75; 0, 77; 0, 71;
//                                                          0, 79; 0, 73; 0, 81
//   Shift+Tab                                              0, 15
//   Esc (with its character or, as some consoles give it,   27
//   with none)
//   Enter (either), Backspace, Tab                         13, 8, 9
//   Ctrl+Enter (a line feed), Ctrl+Backspace (DEL)         13, 8
//   a character, typed or entered with Alt and the keypad  its code page 437
//                                                          byte, '?' when that
//                                                          code page lacks it
//   Ctrl with a letter                                     its control code
//   Ctrl-Break (when the console gives it as a key)        3, as Ctrl-C
//   any other key (function keys, Shift, Ctrl and Alt on    nothing
//   their own, Insert, Delete ...)
//
// A key held down comes as one event with a repeat count: it gives its codes
// that many times. Key releases give nothing, except the release of Alt
// after a character was entered on the keypad, which is how the console
// delivers that character. A character beyond the 16-bit range comes as two
// events (a surrogate pair): the first gives '?', the second nothing.
//
// The codes are final: they go to the program as they are, not through the
// KeyDecoder, which is for the bytes of a terminal or a pipe (it would take a
// code page 437 byte from 0xC2 up for the start of a UTF-8 character).
//
// Pure: the caller reads the records and hands each one over; no Windows
// header.
#pragma once

#include <cstdint>
#include <string>

namespace qz::win {

// The Shift bit of ControlKeyState (wincon.h).
inline constexpr uint32_t kShiftPressed = 0x0010;

// Virtual key codes (winuser.h).
inline constexpr uint16_t kVkCancel = 0x03;  // Ctrl-Break
inline constexpr uint16_t kVkBack = 0x08;
inline constexpr uint16_t kVkTab = 0x09;
inline constexpr uint16_t kVkReturn = 0x0D;
inline constexpr uint16_t kVkShift = 0x10;
inline constexpr uint16_t kVkControl = 0x11;
inline constexpr uint16_t kVkMenu = 0x12;  // Alt
inline constexpr uint16_t kVkEscape = 0x1B;
inline constexpr uint16_t kVkPrior = 0x21;  // PgUp
inline constexpr uint16_t kVkNext = 0x22;   // PgDn
inline constexpr uint16_t kVkEnd = 0x23;
inline constexpr uint16_t kVkHome = 0x24;
inline constexpr uint16_t kVkLeft = 0x25;
inline constexpr uint16_t kVkUp = 0x26;
inline constexpr uint16_t kVkRight = 0x27;
inline constexpr uint16_t kVkDown = 0x28;
inline constexpr uint16_t kVkDelete = 0x2E;
inline constexpr uint16_t kVkF1 = 0x70;

// The fields of a KEY_EVENT_RECORD.
struct ConsoleKeyEvent {
  bool KeyDown = true;
  uint16_t RepeatCount = 1;
  uint16_t VirtualKeyCode = 0;
  uint16_t VirtualScanCode = 0;
  char16_t UnicodeChar = 0;
  uint32_t ControlKeyState = 0;  // only Shift with Tab needs it: the character says the rest
};

// Appends the key codes of one key event to `out`.
void AppendKeyCodes(const ConsoleKeyEvent& event, std::string& out);

}  // namespace qz::win
