// The console model: an 80 x 25 code page 437 text screen with the DOS text
// console's window, cursor and attribute rules (see screen.h).
#include "platform/screen.h"

#include <algorithm>

namespace qz {

namespace {

// At returns a reference, so a position off the screen needs a cell that outlives the call; this
// one is a blank in attribute 0x07.
const Cell kOutside{};

}  // namespace

Screen::Screen() = default;

void Screen::TextColor(uint8_t colour) {
  // The background bits stay and blink is set afresh on each call: 140 is 0x8C, which gives
  // foreground 12 with bit 7 set, and a later colour of 7 turns blinking off again.
  uint8_t blink = (colour & 0xF0) ? 0x80 : 0x00;
  attr_ = static_cast<uint8_t>((attr_ & 0x70) | (colour & 0x0F) | blink);
}

void Screen::TextBackground(uint8_t colour) {
  // The mask 0x8F keeps blink and foreground. Only three bits of the colour are used, so 9 gives
  // the same background as 1.
  attr_ = static_cast<uint8_t>((attr_ & 0x8F) | ((colour & 0x07) << 4));
}

void Screen::Window(int x1, int y1, int x2, int y2) {
  // A bad rectangle is dropped whole, not clipped: with y2 at 26 the old window and cursor both
  // stay as they were.
  if (x1 < 1 || y1 < 1 || x2 > kColumns || y2 > kRows || x1 > x2 || y1 > y2) return;
  win_ = TextWindow{x1, y1, x2, y2};
  // The cursor is counted from the window's corner, so the old position could lie outside a
  // smaller new window.
  cx_ = 1;
  cy_ = 1;
  if (sink_) sink_->CursorPlaced(*this, CursorScreenX(), CursorScreenY());
}

void Screen::GotoXY(int x, int y) {
  if (x < 1 || y < 1 || x > win_.Width() || y > win_.Height()) return;
  cx_ = x;
  cy_ = y;
  if (sink_) sink_->CursorPlaced(*this, CursorScreenX(), CursorScreenY());
}

Cell& Screen::Mut(int x, int y) {
  // Nothing is checked here, so callers must pass positions on the screen, counted from 1. Cells
  // lie row by row: (80, 25) is index 24 * 80 + 79 = 1999, the last one.
  return cells_[static_cast<size_t>(y - 1) * kColumns + static_cast<size_t>(x - 1)];
}

const Cell& Screen::At(int x, int y) const {
  if (x < 1 || y < 1 || x > kColumns || y > kRows) return kOutside;
  return cells_[static_cast<size_t>(y - 1) * kColumns + static_cast<size_t>(x - 1)];
}

void Screen::ScrollUp() {
  // Going from the top down, each row is read before it is overwritten; the other direction would
  // spread the bottom row over the whole window. In a window of one row this loop does nothing and
  // the row is just cleared.
  for (int y = win_.Y1; y < win_.Y2; ++y)
    for (int x = win_.X1; x <= win_.X2; ++x) Mut(x, y) = Mut(x, y + 1);
  for (int x = win_.X1; x <= win_.X2; ++x) Mut(x, win_.Y2) = Cell{' ', attr_};
  if (sink_) sink_->Scrolled(*this, win_.X1, win_.Y1, win_.X2, win_.Y2);
}

void Screen::LineFeed() {
  if (cy_ < win_.Height()) {
    ++cy_;
  } else {
    ScrollUp();
  }
  // On the last row the sink hears of the scroll first and then of the line feed, with the cursor
  // still on that row. The column does not change here; only a carriage return or a wrap resets
  // it.
  if (sink_) sink_->LineFed(*this, CursorScreenX(), CursorScreenY());
}

void Screen::Put(uint8_t c) {
  switch (c) {
    case 7: return;
    case 8:
      if (cx_ > 1) --cx_;
      return;
    case 10: LineFeed(); return;
    case 13: cx_ = 1; return;
    default: break;
  }
  // Taken before the cursor advances, since the sink must be given the cell that was written and
  // not the one after it.
  int x = CursorScreenX(), y = CursorScreenY();
  Mut(x, y) = Cell{c, attr_};
  if (sink_) sink_->CellChanged(*this, x, y);
  // The wrap happens as soon as the last column is filled, not at the next character. Writing to
  // the bottom-right cell of the window therefore scrolls it at once. This keeps cx_ between 1 and
  // the width, which Mut's unchecked index relies on.
  if (++cx_ > win_.Width()) {
    cx_ = 1;
    LineFeed();
  }
}

void Screen::Write(std::string_view cp437) {
  for (char ch : cp437) Put(static_cast<uint8_t>(ch));
}

void Screen::WriteChar(uint8_t c) { Put(c); }

void Screen::WriteLn(std::string_view cp437) {
  Write(cp437);
  // A text that exactly fills the row has already wrapped, so the line feed here moves down once
  // more: 80 characters from column 1 of a full-width window leave an empty row below them.
  Put(13);
  Put(10);
}

void Screen::ClrScr() {
  for (int y = win_.Y1; y <= win_.Y2; ++y)
    for (int x = win_.X1; x <= win_.X2; ++x) Mut(x, y) = Cell{' ', attr_};
  cx_ = 1;
  cy_ = 1;
  if (sink_) sink_->Cleared(*this, win_.X1, win_.Y1, win_.X2, win_.Y2);
}

void Screen::ClrEol() {
  int y = CursorScreenY();
  // The cursor itself stays put. It is always inside the window, so at least one cell is cleared.
  for (int x = CursorScreenX(); x <= win_.X2; ++x) Mut(x, y) = Cell{' ', attr_};
  if (sink_) sink_->Cleared(*this, CursorScreenX(), y, win_.X2, y);
}

std::string Screen::RowText(int y, int x1, int x2) const {
  std::string out;
  if (y < 1 || y > kRows) return out;
  // The columns are clipped to the screen, and a range that is empty after that gives an empty
  // string.
  x1 = std::max(x1, 1);
  x2 = std::min(x2, kColumns);
  for (int x = x1; x <= x2; ++x) out.push_back(static_cast<char>(At(x, y).Char));
  return out;
}

std::string Screen::RowUtf8(int y, int x1, int x2) const {
  // Trimming follows the conversion, so zero bytes at the end, which convert to blanks, are
  // removed as well.
  std::string out = Cp437ToUtf8(RowText(y, x1, x2));
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// The sink is not called; it can read CursorVisible from the screen it is handed.
void Screen::SetCursorVisible(bool visible) { cursorVisible_ = visible; }

void Screen::Flush() {
  if (sink_) sink_->Flush(*this);
}

void Screen::Redraw() {
  if (!sink_) return;
  // The layout draws into the model first, so the flush below shows the new arrangement.
  // Invalidate must come before that flush, or the sink could take unchanged cells as already
  // shown. Without a sink the layout is not run either.
  if (layout_) layout_();
  sink_->Invalidate(*this);
  sink_->Flush(*this);
}

// The sink's answer is held to 1 to 25, so a layout never gets zero rows or more than the model
// has.
int Screen::RowsShown() const { return sink_ ? std::clamp(sink_->Rows(), 1, kRows) : kRows; }

void Screen::Finish() {
  if (sink_) sink_->Finish(*this);
}

namespace {

// Code page 437, every byte; 0 shows as a blank.
constexpr char32_t kCp437[256] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 0
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 16
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,  // 32
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  // 48
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,  // 64
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,  // 80
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,  // 96
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,  // 112
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 128
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 144
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // 160
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // 176
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // 192
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // 208
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // 224
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // 240
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    // Three bytes are enough because each code point in the table is below 0x10000. In the
    // two-byte case above, 0xE9 becomes C3 A9.
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

}  // namespace

char32_t Cp437ToUnicode(uint8_t c) { return kCp437[c]; }

uint8_t Cp437OfUnicode(char32_t cp) {
  if (cp < 128) return static_cast<uint8_t>(cp);
  // The search starts at 128, so the glyphs of the control bytes are not found: 0x263A, the glyph
  // of byte 1, gives '?' and cannot turn into a control code.
  for (int c = 128; c < 256; ++c)
    if (kCp437[c] == cp) return static_cast<uint8_t>(c);
  return '?';
}

std::string Cp437ToUtf8(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size());
  // The cast matters where char is signed: a byte from 128 up would otherwise be a negative index.
  for (char ch : cp437) AppendUtf8(out, kCp437[static_cast<uint8_t>(ch)]);
  return out;
}

}  // namespace qz
