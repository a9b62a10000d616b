// The key codes of the Windows console's key events: the codes the Linux
// keyboard gives for the same keys typed on a terminal.
#include "platform/windows/console_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/keyboard.h"
#include "platform/screen.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace qz::win {
namespace {

// Feeds the events in order into one string, as a reader of the console would. Keys that give no
// code, such as Shift alone, leave it unchanged, and an arrow adds two characters, the first of
// them zero.
std::string CodesOf(const std::vector<ConsoleKeyEvent>& events) {
  std::string out;
  for (const ConsoleKeyEvent& e : events) AppendKeyCodes(e, out);
  return out;
}

// What the Linux keyboard gives for the bytes a UTF-8 terminal sends.
std::string LinuxCodesOf(std::string_view bytes) {
  KeyDecoder d;
  std::string out;
  for (char c : bytes) d.Feed(static_cast<uint8_t>(c));
  // A lone Esc byte might be the start of an arrow's sequence, so the decoder is told that nothing
  // followed in time before its keys are read out.
  d.TimedOut();
  d.EndOfInput();
  while (auto k = d.Next()) out.push_back(static_cast<char>(*k));
  return out;
}

// A character of 0 stands for a key that types none; AppendKeyCodes then decides by the virtual
// key code alone.
ConsoleKeyEvent Down(uint16_t vk, char16_t ch = 0, uint16_t repeat = 1) {
  ConsoleKeyEvent e;
  e.VirtualKeyCode = vk;
  e.UnicodeChar = ch;
  e.RepeatCount = repeat;
  return e;
}

ConsoleKeyEvent ShiftDown(uint16_t vk, char16_t ch) {
  ConsoleKeyEvent e = Down(vk, ch);
  // This bit, not an earlier press of Shift, is what turns a Tab into Shift+Tab: AppendKeyCodes
  // keeps no state between events.
  e.ControlKeyState = kShiftPressed;
  return e;
}

// Carries the same key and character as the press, so a test can show that a release adds no
// second code. A release of Alt with a character is the one exception.
ConsoleKeyEvent Up(uint16_t vk, char16_t ch = 0) {
  ConsoleKeyEvent e = Down(vk, ch);
  e.KeyDown = false;
  return e;
}

TEST(ConsoleKeys, GiveTheCodesOfTheSameKeysOnATerminal) {
  struct Case {
    const char* name;
    std::vector<ConsoleKeyEvent> events;
    std::string terminal;  // what a UTF-8 terminal sends for the key
    std::string want;
  };
  // Codes with a zero byte are given as character lists, since a string literal would end at the
  // zero. The pair beyond 16 bits arrives as two events but gives one "?": the first half produces
  // it and the second nothing. An empty result means the key is dropped whole, so no byte of a
  // terminal's sequence may leak through as typed text.
  const std::vector<Case> cases = {
      {"letter", {Down('A', u'a'), Up('A', u'a')}, "a", "a"},
      {"digit", {Down('7', u'7')}, "7", "7"},
      {"Up arrow", {Down(kVkUp), Up(kVkUp)}, "\x1b[A", {'\0', 72}},
      {"Down arrow", {Down(kVkDown), Up(kVkDown)}, "\x1b[B", {'\0', 80}},
      {"Esc", {Down(kVkEscape, 27), Up(kVkEscape, 27)}, "\x1b", "\x1b"},
      {"Esc with no character (wine)", {Down(kVkEscape), Up(kVkEscape)}, "\x1b", "\x1b"},
      {"Enter", {Down(kVkReturn, 13)}, "\r", "\r"},
      {"Ctrl+Enter, a line feed", {Down(kVkReturn, 10)}, "\n", "\r"},
      {"Backspace", {Down(kVkBack, 8)}, "\x7f", "\b"},
      {"Ctrl+Backspace, DEL", {Down(kVkBack, 127)}, "\x7f", "\b"},
      {"Tab", {Down(kVkTab, 9)}, "\t", "\t"},
      {"Ctrl+A", {Down(kVkControl), Down('A', 1)}, "\x01", "\x01"},
      {"e acute", {Down(0xDE, u'\u00e9')}, "\xc3\xa9", "\x82"},
      {"box corner", {Down(0, u'\u2554')}, "\xe2\x95\x94", "\xc9"},
      {"a character code page 437 lacks", {Down(0, u'\u20ac')}, "\xe2\x82\xac", "?"},
      {"a character beyond 16 bits",
       {Down(0, u'\xd83d'), Down(0, u'\xde00')},
       "\xf0\x9f\x98\x80",
       "?"},
      {"Left arrow", {Down(kVkLeft)}, "\x1b[D", {'\0', 75}},
      {"Right arrow", {Down(kVkRight)}, "\x1b[C", {'\0', 77}},
      {"Home", {Down(kVkHome)}, "\x1b[H", {'\0', 71}},
      {"End", {Down(kVkEnd)}, "\x1b[F", {'\0', 79}},
      {"PgUp", {Down(kVkPrior)}, "\x1b[5~", {'\0', 73}},
      {"PgDn", {Down(kVkNext)}, "\x1b[6~", {'\0', 81}},
      {"Shift+Tab", {Down(kVkShift), ShiftDown(kVkTab, 9)}, "\x1b[Z", {'\0', 15}},
      {"Delete", {Down(kVkDelete)}, "\x1b[3~", ""},
      {"F1", {Down(kVkF1)}, "\x1bOP", ""},
      {"Shift then a capital",
       {Down(kVkShift), Down('B', u'B'), Up('B', u'B'), Up(kVkShift)},
       "B",
       "B"},
  };
  // Each row is checked on both paths against the same result, so the two keyboards cannot drift
  // apart unnoticed.
  for (const Case& c : cases) {
    EXPECT_EQ(CodesOf(c.events), c.want) << c.name;
    EXPECT_EQ(LinuxCodesOf(c.terminal), c.want) << c.name << " on a terminal";
  }
}

TEST(ConsoleKeys, RepeatsReleasesAndTheKeypadsAltCodes) {
  struct Case {
    const char* name;
    std::vector<ConsoleKeyEvent> events;
    std::string want;
  };
  // The repeat count is held between 1 and 256, so 0 gives one key and 60000 gives 256. A repeated
  // arrow repeats its whole two-byte code. The keypad digits of an Alt code carry no character and
  // add nothing themselves. A first half alone gives its "?" at once, without waiting for the
  // second, hence "?a".
  const std::vector<Case> cases = {
      {"a held letter", {Down('X', u'x', 3)}, "xxx"},
      {"a held arrow", {Down(kVkDown, 0, 2)}, {'\0', 80, '\0', 80}},
      {"a repeat count of 0 is one key", {Down('X', u'x', 0)}, "x"},
      {"a huge repeat count is bounded", {Down('X', u'x', 60000)}, std::string(256, 'x')},
      {"releases alone give nothing", {Up('X', u'x'), Up(kVkUp), Up(kVkReturn, 13)}, ""},
      // Alt held, 1 3 0 on the keypad, Alt released: the character comes
      // with the release.
      {"Alt+130 on the keypad",
       {Down(kVkMenu), Down(0x61), Up(0x61), Down(0x63), Up(0x63), Down(0x60), Up(0x60),
        Up(kVkMenu, u'\u00e9')},
       "\x82"},
      {"Alt released after nothing", {Down(kVkMenu), Up(kVkMenu)}, ""},
      {"Ctrl-Break given as a key reads as Ctrl-C",
       {Down(kVkControl), Down(kVkCancel), Up(kVkCancel)},
       "\x03"},
      {"a stray second half of a pair", {Down(0, u'\xde00'), Down('A', u'a')}, "a"},
      {"a first half alone", {Down(0, u'\xd83d'), Down('A', u'a')}, "?a"},
  };
  for (const Case& c : cases) EXPECT_EQ(CodesOf(c.events), c.want) << c.name;
}

TEST(ConsoleKeys, Cp437OfEveryCharacterOfTheCodePage) {
  // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would never end.
  for (int b = 128; b < 256; ++b) {
    const uint8_t byte = static_cast<uint8_t>(b);
    // Going to Unicode and back must return the same byte, which also shows that no two bytes of
    // the upper half share a character.
    EXPECT_EQ(Cp437OfUnicode(Cp437ToUnicode(byte)), byte) << b;
  }
  // The lower half maps to itself, control characters included, so Ctrl+A stays 1.
  for (char32_t c = 0; c < 128; ++c) EXPECT_EQ(Cp437OfUnicode(c), c);
  EXPECT_EQ(Cp437OfUnicode(U'\u263a'), '?');  // the glyph of 1 is no typed character
}

#if defined(_WIN32)
// The key constants can be used without the Windows headers, so they are compared with the
// system's own here. A wrong value stops the build on Windows instead of misreading a key.
static_assert(kVkCancel == VK_CANCEL && kVkBack == VK_BACK && kVkTab == VK_TAB &&
              kVkReturn == VK_RETURN);
static_assert(kVkShift == VK_SHIFT && kVkControl == VK_CONTROL && kVkMenu == VK_MENU);
static_assert(kVkEscape == VK_ESCAPE && kVkLeft == VK_LEFT && kVkUp == VK_UP);
static_assert(kVkRight == VK_RIGHT && kVkDown == VK_DOWN && kVkDelete == VK_DELETE &&
              kVkF1 == VK_F1);
#endif

}  // namespace
}  // namespace qz::win
