// The console toolkit shared by the three programs: colours by letter code,
// double-lined frames, popup prompt windows and the progress spinner.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/screen.h"

namespace qz {

// Colour numbers of the PC text palette.
enum Colour : uint8_t {
  kBlack = 0,
  kBlue = 1,
  kGreen = 2,
  kCyan = 3,
  kRed = 4,
  kMagenta = 5,
  kBrown = 6,
  kLightGrey = 7,
  kDarkGrey = 8,
  kLightBlue = 9,
  kLightGreen = 10,
  kLightCyan = 11,
  kLightRed = 12,
  kLightMagenta = 13,
  kYellow = 14,
  kWhite = 15,
  kBlink = 128,
};

// The colour a PC's VGA text mode shows for a colour number (0 to 15), as
// 0xRRGGBB: the one palette of pictures of the screen (QZVIEW's web site).
uint32_t PcColourRgb(uint8_t colour);

// "BL" black ... "W" white; only the first two characters count, compared
// exactly. An unknown code leaves the colour as it was. Backgrounds take only
// the first eight codes.
void SetForegroundByCode(Screen& s, std::string_view code);
void SetBackgroundByCode(Screen& s, std::string_view code);

// Clears columns x1..x2 of rows y1..y2-1 in the background and draws a double
// frame on their outermost cells; leaves the window at x1..x2, y1..y2 with
// the cursor on its last row.
void DrawFramedWindow(Screen& s, int x1, int y1, int x2, int y2, std::string_view fg,
                      std::string_view bg);
// The same, then the inside of the frame becomes the window, in white.
void OpenPopupWindow(Screen& s, int x1, int y1, int x2, int y2, std::string_view fg,
                     std::string_view bg);

// A place on a line whose mark is filled in later: a step's spinner or its
// check mark.
struct ScreenMark {
  int X = 0, Y = 0;  // window column and row, in the window current when taken
};
// The cursor's place.
ScreenMark MarkHere(const Screen& s);
// Writes `ch` in `colour` at the mark (in the window current now); the
// cursor is left after it and the colour set.
void FillMark(Screen& s, ScreenMark mark, uint8_t colour, uint8_t ch);

using SpinnerSlot = ScreenMark;

// Writes "  [ ]" in yellow and gives the place inside the brackets.
SpinnerSlot OpenSpinnerSlot(Screen& s);
// Draws phase's character (- \ | /) in white at the slot, advances the phase.
void SpinnerStep(Screen& s, SpinnerSlot slot, int& phase);

// A spinner and its phase: the line of a step that goes through records.
struct Spinner {
  SpinnerSlot Slot;
  int Phase = 1;
};
inline Spinner OpenSpinner(Screen& s) { return Spinner{OpenSpinnerSlot(s), 1}; }
inline void TurnSpinner(Screen& s, Spinner& spinner) {
  SpinnerStep(s, spinner.Slot, spinner.Phase);
}

}  // namespace qz
