// Just enough of an ANSI terminal to replay what the programs send: cursor
// positioning and relative moves, erasing, SGR (kept per cell as its
// parameters), cursor visibility, auto-wrap, scrolling and UTF-8 text. Bytes
// may come in pieces of any size. Test support.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qz {

class TerminalEmulator {
 public:
  struct Glyph {
    std::string Text = " ";
    std::string Sgr;  // the parameters of the last SGR before it ("0;31;44")
  };

  explicit TerminalEmulator(int columns = 80, int rows = 25);

  void Feed(std::string_view bytes);

  // Columns and rows count from 1.
  const Glyph& At(int x, int y) const;
  std::string Row(int y) const;         // every column
  std::string TrimmedRow(int y) const;  // right-trimmed
  std::string All() const;              // every row right-trimmed, each ended by a line feed
  bool Shows(std::string_view text) const { return All().find(text) != std::string::npos; }

  int Columns() const { return cols_; }
  int Rows() const { return rows_; }
  int X() const { return x_; }
  int Y() const { return y_; }
  int Scrolls() const { return scrolls_; }
  bool CursorVisible() const { return cursorVisible_; }
  bool AutoWrap() const { return autoWrap_; }
  // The control sequences it did not know, as "parameters + final byte".
  const std::vector<std::string>& Unknown() const { return unknown_; }

 private:
  void FeedByte(unsigned char b);
  void Csi(char final);
  int Param(size_t i, int dflt) const;
  void Clear(int x1, int y1, int x2, int y2);
  void LineFeed();
  void Put(const std::string& glyph);
  Glyph& Cell(int x, int y) { return grid_[static_cast<size_t>((y - 1) * cols_ + (x - 1))]; }

  int cols_, rows_;
  std::vector<Glyph> grid_;
  int x_ = 1, y_ = 1;
  std::string sgr_;
  int scrolls_ = 0;
  bool cursorVisible_ = true;
  bool autoWrap_ = true;
  std::vector<std::string> unknown_;

  enum class State { Text, Esc, Csi } state_ = State::Text;
  std::string params_;  // of the sequence being read
  std::string utf_;
  int utfLeft_ = 0;
};

}  // namespace qz
