// The console model: one 80 x 25 text screen of code page 437 cells, as the
// programs see it. Rendering to a real terminal is a ScreenSink (terminal.h)
// that watches the model; tests read the model cell by cell.
//
// Semantics follow the DOS text console:
// - A current text window (screen columns X1..X2, rows Y1..Y2, from 1), in
//   which the cursor is counted from (1, 1) at its top-left.
// - A current attribute: foreground 0..15, blink (bit 7), background 0..7.
// - Writing puts the character at the cursor in the current attribute and
//   moves right; past the window's right edge the cursor goes to column 1 of
//   the next row, and from the last row the window scrolls up one row (the
//   new row cleared in the current attribute).
// - Control characters: 7 (bell) does nothing visible, 8 (backspace) moves
//   one column left when not in column 1, 10 (line feed) moves one row down
//   (scrolling at the last row), 13 (carriage return) moves to column 1.
//   Every other byte is a glyph.
// - GotoXY outside the window is ignored; Window with invalid coordinates is
//   ignored; a valid Window puts the cursor at its top-left.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace qz {

struct Cell {
  uint8_t Char = ' ';
  uint8_t Attr = 0x07;  // bits 0-3 foreground, 4-6 background, 7 blink
};

struct TextWindow {
  int X1 = 1, Y1 = 1, X2 = 80, Y2 = 25;  // screen coordinates, inclusive
  [[nodiscard]] int Width() const { return X2 - X1 + 1; }
  [[nodiscard]] int Height() const { return Y2 - Y1 + 1; }
};

class Screen;

// Something that shows the model: told of every change as it happens, and
// asked to bring the display up to date at Flush (before every pause, every
// key read and at the end of the program).
class ScreenSink {
 public:
  virtual ~ScreenSink() = default;
  // False while the display cannot show the screen (a terminal window too
  // small for it): a program then holds the keys typed until it can.
  [[nodiscard]] virtual bool Showing() const { return true; }
  // How many of the screen's rows, from the top, the display shows: all 25,
  // or fewer on a smaller terminal window (rows 1 to 24 on the common
  // 80 x 24). A program may lay its screen out to fit (Screen::RowsShown).
  [[nodiscard]] virtual int Rows() const { return 25; }
  virtual void CellChanged(const Screen& s, int x, int y) {
    (void)s;
    (void)x;
    (void)y;
  }
  // The rows y1..y2 of columns x1..x2 moved up one row (a window scrolled).
  virtual void Scrolled(const Screen& s, int x1, int y1, int x2, int y2) {
    (void)s;
    (void)x1;
    (void)y1;
    (void)x2;
    (void)y2;
  }
  // The cursor moved to screen position (x, y) by a line feed.
  virtual void LineFed(const Screen& s, int x, int y) {
    (void)s;
    (void)x;
    (void)y;
  }
  // The cursor was placed at screen position (x, y) by GotoXY or Window.
  virtual void CursorPlaced(const Screen& s, int x, int y) {
    (void)s;
    (void)x;
    (void)y;
  }
  // A rectangle was cleared (ClrScr, ClrEol).
  virtual void Cleared(const Screen& s, int x1, int y1, int x2, int y2) {
    (void)s;
    (void)x1;
    (void)y1;
    (void)x2;
    (void)y2;
  }
  virtual void Flush(const Screen& s) { (void)s; }
  // Forget what the display shows: the next Flush draws all of it again.
  virtual void Invalidate(const Screen& s) { (void)s; }
  virtual void Finish(const Screen& s) { Flush(s); }  // the program is ending
};

class Screen {
 public:
  static constexpr int kColumns = 80;
  static constexpr int kRows = 25;

  Screen();

  // Foreground: colour & 15; any of the bits 4-7 set means blinking (so 140
  // is blinking light red). Background: colour & 7.
  void TextColor(uint8_t colour);
  void TextBackground(uint8_t colour);
  [[nodiscard]] uint8_t TextAttr() const { return attr_; }
  void SetTextAttr(uint8_t attr) { attr_ = attr; }

  void Window(int x1, int y1, int x2, int y2);
  [[nodiscard]] TextWindow CurrentWindow() const { return win_; }
  void GotoXY(int x, int y);                        // window-relative
  [[nodiscard]] int WhereX() const { return cx_; }  // window-relative
  [[nodiscard]] int WhereY() const { return cy_; }
  [[nodiscard]] int CursorScreenX() const { return win_.X1 + cx_ - 1; }
  [[nodiscard]] int CursorScreenY() const { return win_.Y1 + cy_ - 1; }

  void Write(std::string_view cp437);
  void WriteChar(uint8_t c);
  void WriteLn(std::string_view cp437 = {});  // the text, then CR LF
  void ClrScr();  // clears the window in the current attribute; cursor to (1, 1)
  void ClrEol();  // clears from the cursor to the window's right edge

  [[nodiscard]] const Cell& At(int x, int y) const;  // screen coordinates
  [[nodiscard]] std::string RowText(int y, int x1 = 1, int x2 = kColumns) const;  // raw cp437 bytes
  [[nodiscard]] std::string RowUtf8(int y, int x1 = 1,
                                    int x2 = kColumns) const;  // right-trimmed UTF-8

  void SetCursorVisible(bool visible);
  [[nodiscard]] bool CursorVisible() const { return cursorVisible_; }
  void SetDirectVideo(bool on) { directVideo_ = on; }  // recorded; output is the same
  [[nodiscard]] bool DirectVideo() const { return directVideo_; }

  void AttachSink(ScreenSink* sink) { sink_ = sink; }
  [[nodiscard]] ScreenSink* Sink() const { return sink_; }
  void Flush();
  void Redraw();  // the whole display drawn again from the model, now
  void Finish();

  // The rows the display shows (ScreenSink::Rows), 1 to 25; 25 without one.
  [[nodiscard]] int RowsShown() const;
  // A program whose screen follows RowsShown gives the function that draws
  // it: Redraw (the terminal changed size) calls it before the display is
  // drawn again, so that the new size gets its own layout. Empty: none.
  void SetLayout(std::function<void()> draw) { layout_ = std::move(draw); }

 private:
  void Put(uint8_t c);
  void LineFeed();
  void ScrollUp();
  Cell& Mut(int x, int y);

  std::array<Cell, size_t{kColumns} * kRows> cells_{};
  TextWindow win_{};
  int cx_ = 1, cy_ = 1;
  uint8_t attr_ = 0x07;
  bool cursorVisible_ = true;
  bool directVideo_ = true;
  ScreenSink* sink_ = nullptr;
  std::function<void()> layout_;
};

// Unicode code point of a code page 437 byte (glyphs for 1..31 and 127 too).
char32_t Cp437ToUnicode(uint8_t c);
std::string Cp437ToUtf8(std::string_view cp437);
// The code page 437 byte of a character typed in Unicode (on a UTF-8
// terminal, or at Windows' console): itself below 128, '?' for a character
// that code page does not have (the control glyphs aside).
uint8_t Cp437OfUnicode(char32_t cp);

}  // namespace qz
