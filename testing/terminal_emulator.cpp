/*
 * Replays a terminal's byte stream onto a grid of cells that tests can read back. FeedByte is a
 * state machine whose state lives in the members, so a control sequence or a UTF-8 character may
 * be split between calls of Feed. Text goes to Put, which writes at the cursor; a finished
 * sequence goes to Csi, which moves the cursor, erases or changes modes. Positions count from 1,
 * and x_ may stand one past the last column while a wrap is pending.
 */
#include "testing/terminal_emulator.h"

#include <algorithm>

namespace qz {

TerminalEmulator::TerminalEmulator(int columns, int rows)
    : cols_(columns), rows_(rows), grid_(static_cast<size_t>(columns * rows)) {}

void TerminalEmulator::Feed(std::string_view bytes) {
  for (char c : bytes) FeedByte(static_cast<unsigned char>(c));
}

const TerminalEmulator::Glyph& TerminalEmulator::At(int x, int y) const {
  return grid_[static_cast<size_t>((y - 1) * cols_ + (x - 1))];
}

std::string TerminalEmulator::Row(int y) const {
  std::string r;
  for (int x = 1; x <= cols_; ++x) r += At(x, y).Text;
  return r;
}

std::string TerminalEmulator::TrimmedRow(int y) const {
  std::string r = Row(y);
  while (!r.empty() && r.back() == ' ') r.pop_back();
  return r;
}

std::string TerminalEmulator::All() const {
  std::string out;
  for (int y = 1; y <= rows_; ++y) out += TrimmedRow(y) + "\n";
  return out;
}

void TerminalEmulator::FeedByte(unsigned char b) {
  if (state_ == State::Esc) {
    if (b == '[') {
      state_ = State::Csi;
      params_.clear();
    } else {
      // Any other escape is dropped together with this one byte.
      state_ = State::Text;
    }
    return;
  }
  if (state_ == State::Csi) {
    // A byte in this range ends the sequence; what came before it, such as digits, ';' or a
    // leading '?', has been gathered in params_.
    if (b >= 0x40 && b <= 0x7E) {
      state_ = State::Text;
      Csi(static_cast<char>(b));
    } else {
      params_ += static_cast<char>(b);
    }
    return;
  }
  if (utfLeft_ > 0) {
    utf_ += static_cast<char>(b);
    // The gathered bytes are put as one glyph, so a box character of three bytes takes one column.
    if (--utfLeft_ == 0) Put(utf_);
    return;
  }
  if (b == 0x1B) {
    state_ = State::Esc;
    return;
  }
  if (b == '\r') {
    x_ = 1;
    return;
  }
  if (b == '\n') {
    LineFeed();
    return;
  }
  if (b == '\b') {
    if (x_ > 1) --x_;
    return;
  }
  if (b < 0x20) return;
  if (b >= 0xC0) {
    utf_ = std::string(1, static_cast<char>(b));
    // The count excludes the lead byte: 0xE2 starts a three-byte character, so two more are
    // awaited.
    utfLeft_ = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : 1;
    return;
  }
  Put(std::string(1, static_cast<char>(b)));
}

int TerminalEmulator::Param(size_t i, int dflt) const {
  std::vector<int> v;
  std::string cur;
  // The added ';' closes the last parameter: "5;10" gives 5 and 10, and an empty string gives one
  // default.
  for (char ch : params_ + ";") {
    if (ch == ';') {
      v.push_back(cur.empty() ? dflt : std::stoi(cur));
      cur.clear();
    } else if (ch >= '0' && ch <= '9') {
      cur += ch;
    }
  }
  // A written 0 also means the default, so ESC[0A moves up one row just as ESC[A does.
  if (i >= v.size() || v[i] == 0) return dflt;
  return v[i];
}

void TerminalEmulator::Csi(char final) {
  switch (final) {
    case 'H':
    case 'f':
      y_ = std::clamp(Param(0, 1), 1, rows_);
      x_ = std::clamp(Param(1, 1), 1, cols_);
      break;
    case 'A': y_ = std::max(1, y_ - Param(0, 1)); break;
    case 'B': y_ = std::min(rows_, y_ + Param(0, 1)); break;
    case 'C': x_ = std::min(cols_, x_ + Param(0, 1)); break;
    // With a wrap pending on 80 columns x_ is 81; min first brings it back to 80, so one step left
    // lands on 79.
    case 'D': x_ = std::max(1, std::min(x_, cols_) - Param(0, 1)); break;
    case 'G': x_ = std::clamp(Param(0, 1), 1, cols_); break;
    case 'd': y_ = std::clamp(Param(0, 1), 1, rows_); break;
    case 'J': {
      const int mode = Param(0, 0);
      if (mode == 2 || mode == 3) {
        Clear(1, 1, cols_, rows_);
      } else if (mode == 0) {  // from the cursor to the end of the screen
        Clear(std::min(x_, cols_), y_, cols_, y_);
        if (y_ < rows_) Clear(1, y_ + 1, cols_, rows_);
      }
      break;
    }
    case 'K': {
      const int mode = Param(0, 0);
      if (mode == 0) Clear(std::min(x_, cols_), y_, cols_, y_);
      if (mode == 2) Clear(1, y_, cols_, y_);
      break;
    }
    // Replaces the kept parameters and does not merge them: "31" followed by "1" leaves "1".
    case 'm': sgr_ = params_; break;
    case 'h':
    case 'l':
      if (params_ == "?25") cursorVisible_ = final == 'h';
      if (params_ == "?7") autoWrap_ = final == 'h';
      break;
    default: unknown_.push_back(params_ + final); break;
  }
}

void TerminalEmulator::Clear(int x1, int y1, int x2, int y2) {
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) Cell(x, y) = Glyph{};
}

void TerminalEmulator::LineFeed() {
  if (y_ < rows_) {
    ++y_;
    return;
  }
  ++scrolls_;
  // Dropping the first cols_ cells moves the rows up by one, and resize adds blanks at the bottom.
  // The cursor stays on the last row.
  grid_.erase(grid_.begin(), grid_.begin() + cols_);
  grid_.resize(static_cast<size_t>(cols_ * rows_));
}

void TerminalEmulator::Put(const std::string& glyph) {
  // The wrap waits for the next glyph, so filling the last cell of the screen does not scroll by
  // itself.
  if (x_ > cols_) {
    if (autoWrap_) {
      x_ = 1;
      LineFeed();
    } else {
      x_ = cols_;
    }
  }
  Cell(x_, y_) = Glyph{glyph, sgr_};
  // Without auto-wrap the cursor stays on the last column, and further glyphs overwrite that cell.
  if (x_ < cols_ || autoWrap_) ++x_;
}

}  // namespace qz
