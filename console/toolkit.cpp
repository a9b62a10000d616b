// The console toolkit: colours by letter code, double frames, popup windows
// and the progress spinner.
#include "console/toolkit.h"

#include <array>

namespace qz {

namespace {

// In table order; the index is the colour number. The first eight are the
// background colours.
constexpr std::array<std::string_view, 16> kColourCodes = {
    "BL", "B", "G", "C", "R", "M", "BR", "GR", "DG", "LB", "LG", "LC", "LR", "LM", "Y", "W"};

// Gives the table index of the code's first two characters, or -1 when none matches exactly.
// tableSize limits the search to the front of the table and must not exceed its 16 entries.
int ColourNumberOf(std::string_view code, size_t tableSize) {
  code = code.substr(0, 2);
  for (size_t i = 0; i < tableSize; ++i)
    if (kColourCodes[i] == code) return static_cast<int>(i);
  return -1;
}

}  // namespace

void SetForegroundByCode(Screen& s, std::string_view code) {
  int n = ColourNumberOf(code, kColourCodes.size());
  if (n >= 0) s.TextColor(static_cast<uint8_t>(n));  // never blinking
}

void SetBackgroundByCode(Screen& s, std::string_view code) {
  // Searching only eight entries makes a bright code such as "DG" unknown, so the background stays
  // as it was.
  int n = ColourNumberOf(code, 8);
  if (n >= 0) s.TextBackground(static_cast<uint8_t>(n));
}

void DrawFramedWindow(Screen& s, int x1, int y1, int x2, int y2, std::string_view fg,
                      std::string_view bg) {
  fg = fg.substr(0, 2);
  bg = bg.substr(0, 2);
  // Clearing stops a row short, so what row y2 shows survives.
  s.Window(x1, y1, x2, y2 - 1);
  SetBackgroundByCode(s, bg);
  s.ClrScr();
  // The extra row takes the cursor when the last corner wraps; in a window ending at the bottom
  // edge it would scroll the frame.
  s.Window(x1, y1, x2, y2);
  SetForegroundByCode(s, fg);

  const int inner = x2 - x1 - 1;
  s.GotoXY(1, 1);
  s.WriteChar(201);
  for (int i = 0; i < inner; ++i) s.WriteChar(205);
  s.WriteChar(187);

  // For y1 = 2 and y2 = 20 this covers window rows 2 to 17, screen rows 3 to 18.
  for (int row = 2; row <= y2 - y1 - 1; ++row) {
    s.GotoXY(1, row);
    s.WriteChar(186);
    s.GotoXY(x2 - x1 + 1, row);
    s.WriteChar(186);
  }

  s.GotoXY(1, y2 - y1);
  s.WriteChar(200);
  for (int i = 0; i < inner; ++i) s.WriteChar(205);
  s.WriteChar(188);
}

void OpenPopupWindow(Screen& s, int x1, int y1, int x2, int y2, std::string_view fg,
                     std::string_view bg) {
  DrawFramedWindow(s, x1, y1, x2, y2, fg, bg);
  // The bottom edge is on y2 - 1, so the inside ends at y2 - 2.
  s.Window(x1 + 1, y1 + 1, x2 - 1, y2 - 2);
  s.TextColor(kWhite);
}

ScreenMark MarkHere(const Screen& s) { return ScreenMark{s.WhereX(), s.WhereY()}; }

void FillMark(Screen& s, ScreenMark mark, uint8_t colour, uint8_t ch) {
  s.GotoXY(mark.X, mark.Y);
  s.TextColor(colour);
  s.WriteChar(ch);
}

SpinnerSlot OpenSpinnerSlot(Screen& s) {
  s.TextColor(kYellow);
  s.Write("  [");
  // Marked before the blank is written, so the slot is that blank's position, relative to the
  // current window.
  const SpinnerSlot slot = MarkHere(s);
  s.Write(" ]");
  s.TextColor(kCyan);
  return slot;
}

// Phases 1 to 4 pick the character; other values only move the cursor and still count up.
void SpinnerStep(Screen& s, SpinnerSlot slot, int& phase) {
  static constexpr char kPhaseChars[] = {'-', '\\', '|', '/'};
  if (phase >= 1 && phase <= 4) {
    FillMark(s, slot, kWhite, static_cast<uint8_t>(kPhaseChars[phase - 1]));
  } else {
    s.GotoXY(slot.X, slot.Y);
    s.TextColor(kWhite);
  }
  ++phase;
  if (phase == 5) phase = 1;
  s.TextColor(kCyan);
}

uint32_t PcColourRgb(uint8_t colour) {
  static constexpr uint32_t kPalette[16] = {
      0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
      0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
  // The mask drops blink and background bits: 0x1E gives entry 14, 0xFFFF55.
  return kPalette[colour & 15];
}

}  // namespace qz
