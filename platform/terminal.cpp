// Showing the console model: ANSI drawing on a terminal, plain text lines in
// a log, both written to a ByteOutput.
#include "platform/terminal.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace qz {

namespace {

void AppendUtf8Of(std::string& out, uint8_t c) {
  char ch = static_cast<char>(c);
  out += Cp437ToUtf8(std::string_view(&ch, 1));
}

// PC colour order (black, blue, green, cyan, red, magenta, brown, grey) to
// the ANSI order (black, red, green, yellow, blue, magenta, cyan, white).
constexpr int kPcToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

std::string SgrOf(uint8_t attr, bool terminalDefaults) {
  int fg = attr & 0x0F;
  int bg = (attr >> 4) & 0x07;
  bool blink = (attr & 0x80) != 0;
  std::string s = "\x1b[0;";
  // In the stream before the first full clear, the plain grey on black of a
  // DOS console is shown in the terminal's own colours.
  if (terminalDefaults && fg == 7)
    s += "39";
  else
    s += std::to_string((fg < 8 ? 30 : 90) + kPcToAnsi[fg & 7]);
  s += ';';
  if (terminalDefaults && bg == 0)
    s += "49";
  else
    s += std::to_string(40 + kPcToAnsi[bg]);
  if (blink) s += ";5";
  s += 'm';
  return s;
}

std::string CursorTo(int x, int y) {
  return "\x1b[" + std::to_string(y) + ';' + std::to_string(x) + 'H';
}

constexpr const char* kRestoreSequence = "\x1b[0m\x1b[?7h\x1b[?25h";

// ---------------------------------------------------------------------------
// Terminal mode

// The lowest screen row holding anything but blanks; 0 for none.
int LastRowWithText(const Screen& s) {
  for (int y = Screen::kRows; y >= 1; --y)
    for (int x = 1; x <= Screen::kColumns; ++x)
      if (s.At(x, y).Char != ' ' && s.At(x, y).Char != 0) return y;
  return 0;
}

class TerminalSink : public ScreenSink {
 public:
  TerminalSink(ByteOutput& out, int columns, int rows)
      : sinkOut_(out), fixedCols_(columns), fixedRows_(rows) {}

  void CellChanged(const Screen& s, int x, int y) override {
    if (screenMode_) return;  // drawn by differences at Flush
    const Cell& c = s.At(x, y);
    MoveStreamTo(x, y);
    if (c.Attr != sgrAttr_) {
      out_ += SgrOf(c.Attr, true);
      sgrAttr_ = c.Attr;
    }
    AppendUtf8Of(out_, c.Char);
    streamX_ = x + 1;
  }

  void LineFed(const Screen& s, int x, int y) override {
    (void)s;
    (void)x;
    if (screenMode_) return;
    out_ += "\r\n";
    streamX_ = 1;
    streamY_ = y;
  }

  void Cleared(const Screen& s, int x1, int y1, int x2, int y2) override {
    (void)s;
    if (screenMode_) return;
    if (x1 == 1 && y1 == 1 && x2 == Screen::kColumns && y2 == Screen::kRows) {
      // The program takes the whole screen from here on.
      screenMode_ = true;
      out_ += "\x1b[0m\x1b[H\x1b[2J";
      sgrAttr_ = -1;
      valid_.fill(false);
      termX_ = termY_ = -1;
    }
  }

  void Flush(const Screen& s) override {
    if (finished_) return;
    if (screenMode_) Draw(s);
    if (cursorShown_ != static_cast<int>(s.CursorVisible())) {
      cursorShown_ = s.CursorVisible();
      out_ += s.CursorVisible() ? "\x1b[?25h" : "\x1b[?25l";
    }
    sinkOut_.Write(out_);
    out_.clear();
  }

  void Invalidate(const Screen& s) override {
    (void)s;
    if (!screenMode_ || finished_) return;
    out_ += "\x1b[0m\x1b[H\x1b[2J";
    sgrAttr_ = -1;
    valid_.fill(false);
    termX_ = termY_ = -1;
    cursorShown_ = -1;  // sent again too
  }

  void Finish(const Screen& s) override {
    if (finished_) return;
    Flush(s);
    finished_ = true;
    out_ += kRestoreSequence;
    if (screenMode_) {
      // Below everything the screen shows (a frame, a report inside it),
      // wherever the program's cursor stood, on a row cleared in the
      // terminal's own colours: the shell's prompt starts on a clean row.
      const int rows = lastRows_ > 0 ? lastRows_ : Screen::kRows;
      const int last = std::min(LastRowWithText(s), rows);
      if (last == 0) {
        out_ += CursorTo(1, 1);
      } else {
        out_ += CursorTo(1, last);
        out_ += "\r\n";
      }
      out_ += "\x1b[J";
    } else if (streamX_ > 1) {
      out_ += "\r\n";
    }
    sinkOut_.Write(out_);
    out_.clear();
  }

 private:
  void MoveStreamTo(int x, int y) {
    if (y > streamY_) {
      for (int i = streamY_; i < y; ++i) out_ += "\r\n";
      streamX_ = 1;
    } else if (y < streamY_) {
      out_ += "\x1b[" + std::to_string(streamY_ - y) + 'A';
    }
    streamY_ = y;
    if (x > streamX_) {
      out_ += "\x1b[" + std::to_string(x - streamX_) + 'C';
    } else if (x < streamX_) {
      if (x == 1)
        out_ += '\r';
      else
        out_ += "\x1b[" + std::to_string(streamX_ - x) + 'D';
    }
    streamX_ = x;
  }

  void QuerySize(int& cols, int& rows) const {
    cols = fixedCols_;
    rows = fixedRows_;
    if (cols <= 0 || rows <= 0) {
      int askedCols = 0, askedRows = 0;
      if (sinkOut_.TerminalSize(askedCols, askedRows) && askedCols > 0 && askedRows > 0) {
        if (cols <= 0) cols = askedCols;
        if (rows <= 0) rows = askedRows;
      }
      if (cols <= 0) cols = Screen::kColumns;
      if (rows <= 0) rows = Screen::kRows;
    }
  }

  void Draw(const Screen& s) {
    int cols, rows;
    QuerySize(cols, rows);
    if (lastCols_ != 0 && (cols != lastCols_ || rows != lastRows_)) {
      // The terminal changed size: start again from a clear terminal.
      out_ += "\x1b[0m\x1b[H\x1b[2J";
      sgrAttr_ = -1;
      valid_.fill(false);
      termX_ = termY_ = -1;
    }
    lastCols_ = cols;
    lastRows_ = rows;
    int maxX = std::min(cols, Screen::kColumns);
    int maxY = std::min(rows, Screen::kRows);

    std::string draw;
    for (int y = 1; y <= maxY; ++y) {
      for (int x = 1; x <= maxX; ++x) {
        size_t i = static_cast<size_t>(y - 1) * Screen::kColumns + static_cast<size_t>(x - 1);
        const Cell& c = s.At(x, y);
        if (valid_[i] && shown_[i].Char == c.Char && shown_[i].Attr == c.Attr) continue;
        if (termX_ != x || termY_ != y) draw += CursorTo(x, y);
        if (c.Attr != sgrAttr_) {
          draw += SgrOf(c.Attr, false);
          sgrAttr_ = c.Attr;
        }
        AppendUtf8Of(draw, c.Char);
        shown_[i] = c;
        valid_[i] = true;
        termY_ = y;
        termX_ = x < cols ? x + 1 : -1;  // at the last column the cursor stays put
      }
    }
    if (!draw.empty()) {
      out_ += "\x1b[?7l";
      out_ += draw;
      out_ += "\x1b[?7h";
    }
    int cx = s.CursorScreenX(), cy = s.CursorScreenY();
    if (cx <= cols && cy <= rows && (termX_ != cx || termY_ != cy)) {
      out_ += CursorTo(cx, cy);
      termX_ = cx;
      termY_ = cy;
    }
  }

  ByteOutput& sinkOut_;
  int fixedCols_, fixedRows_;
  std::string out_;
  bool screenMode_ = false;
  bool finished_ = false;
  int sgrAttr_ = -1;
  int cursorShown_ = 1;  // a terminal starts with its cursor shown
  // Stream: the model position the terminal's cursor stands at.
  int streamX_ = 1, streamY_ = 1;
  // Screen: what the terminal shows.
  std::array<Cell, size_t{Screen::kColumns} * Screen::kRows> shown_{};
  std::array<bool, size_t{Screen::kColumns} * Screen::kRows> valid_{};
  int termX_ = -1, termY_ = -1;
  int lastCols_ = 0, lastRows_ = 0;
};

// ---------------------------------------------------------------------------
// Log mode

// Characters that carry no text for a log: blanks, the frame drawing
// characters and the typing block.
bool IsLogText(uint8_t c) { return c != ' ' && c != 0 && !(c >= 179 && c <= 219); }

class LogSink : public ScreenSink {
 public:
  explicit LogSink(ByteOutput& out) : sinkOut_(out) {
    for (auto& row : shadow_) row.fill(' ');
    arrival_.fill(' ');
  }

  void CellChanged(const Screen& s, int x, int y) override {
    uint8_t now = s.At(x, y).Char;
    uint8_t before = Shadow(x, y);
    if (y == arrivalY_ && visitFirstX_ == 0) visitFirstX_ = x;
    if (y == arrivalY_ && IsLogText(arrival_[Slot(x)]) && before == arrival_[Slot(x)] &&
        now != before && visitFirstX_ <= FirstTextColumn(arrival_)) {
      // The row holds a finished message that is now being written over
      // from its start. (Writing that starts further in, such as a spinner
      // turning inside its brackets, only brings the pending row up to date.)
      EmitThrough(y);
      arrival_.fill(' ');
    }
    Shadow(x, y) = now;
    if (IsLogText(now) && now != before) {
      RowState& r = rows_[Slot(y)];
      TextWindow w = s.CurrentWindow();
      if (!r.Pending) {
        r.Pending = true;
        r.Seq = nextSeq_++;
        r.X1 = w.X1;
        r.X2 = w.X2;
      } else {
        r.X1 = std::min(r.X1, w.X1);
        r.X2 = std::max(r.X2, w.X2);
      }
    }
  }

  void LineFed(const Screen& s, int x, int y) override {
    (void)s;
    (void)x;
    Arrive(y);
  }

  void CursorPlaced(const Screen& s, int x, int y) override {
    (void)s;
    (void)x;
    Arrive(y);
  }

  void Scrolled(const Screen& s, int x1, int y1, int x2, int y2) override {
    EmitThrough(y1);  // the top row leaves its window
    for (int y = y1; y < y2; ++y) {
      for (int x = x1; x <= x2; ++x) Shadow(x, y) = Shadow(x, y + 1);
      rows_[Slot(y)] = rows_[Slot(y + 1)];
    }
    for (int x = x1; x <= x2; ++x) Shadow(x, y2) = s.At(x, y2).Char;
    rows_[Slot(y2)] = RowState{};
    Arrive(s.CursorScreenY());
  }

  void Cleared(const Screen& s, int x1, int y1, int x2, int y2) override {
    std::vector<int> losing;
    for (int y = y1; y <= y2; ++y) {
      if (!rows_[Slot(y)].Pending) continue;
      for (int x = x1; x <= x2; ++x)
        if (IsLogText(Shadow(x, y))) {
          losing.push_back(y);
          break;
        }
    }
    std::sort(losing.begin(), losing.end(),
              [this](int a, int b) { return rows_[Slot(a)].Seq < rows_[Slot(b)].Seq; });
    for (int y : losing) EmitThrough(y);
    for (int y = y1; y <= y2; ++y)
      for (int x = x1; x <= x2; ++x) Shadow(x, y) = s.At(x, y).Char;
    if (arrivalY_ >= y1 && arrivalY_ <= y2)
      for (int x = x1; x <= x2; ++x) arrival_[Slot(x)] = ' ';
    if (s.CursorScreenY() != arrivalY_) Arrive(s.CursorScreenY());
  }

  void Flush(const Screen& s) override {
    (void)s;
    sinkOut_.Write(out_);
    out_.clear();
  }

  void Finish(const Screen& s) override {
    for (;;) {
      int last = 0;
      for (int y = 1; y <= Screen::kRows; ++y)
        if (rows_[Slot(y)].Pending && (last == 0 || rows_[Slot(y)].Seq > rows_[Slot(last)].Seq))
          last = y;
      if (last == 0) break;
      EmitThrough(last);
    }
    Flush(s);
  }

 private:
  // The place in a 0-based table of a 1-based column or row.
  static constexpr size_t Slot(int n) { return static_cast<size_t>(n - 1); }

  struct RowState {
    bool Pending = false;
    uint64_t Seq = 0;  // when its text began: rows are emitted in this order
    int X1 = 1, X2 = Screen::kColumns;
  };

  uint8_t& Shadow(int x, int y) { return shadow_[Slot(y)][Slot(x)]; }

  void Arrive(int y) {
    arrivalY_ = y;
    arrival_ = shadow_[Slot(y)];
    visitFirstX_ = 0;
  }

  static int FirstTextColumn(const std::array<uint8_t, Screen::kColumns>& row) {
    for (int x = 1; x <= Screen::kColumns; ++x)
      if (IsLogText(row[Slot(x)])) return x;
    return Screen::kColumns + 1;
  }

  // Emits row y and, before it, every pending row whose text came earlier.
  void EmitThrough(int y) {
    if (!rows_[Slot(y)].Pending) return;
    uint64_t limit = rows_[Slot(y)].Seq;
    std::vector<int> due;
    for (int r = 1; r <= Screen::kRows; ++r)
      if (rows_[Slot(r)].Pending && rows_[Slot(r)].Seq <= limit) due.push_back(r);
    std::sort(due.begin(), due.end(),
              [this](int a, int b) { return rows_[Slot(a)].Seq < rows_[Slot(b)].Seq; });
    for (int r : due) EmitRow(r);
  }

  void EmitRow(int y) {
    RowState& r = rows_[Slot(y)];
    std::string text;
    for (int x = r.X1; x <= r.X2; ++x) {
      uint8_t c = Shadow(x, y);
      if (c >= 179 && c <= 219) continue;
      AppendUtf8Of(text, c);
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    if (!text.empty()) {
      out_ += text;
      out_ += '\n';
    }
    r = RowState{};
  }

  ByteOutput& sinkOut_;
  std::string out_;
  std::array<std::array<uint8_t, Screen::kColumns>, Screen::kRows> shadow_{};
  std::array<RowState, Screen::kRows> rows_{};
  int arrivalY_ = 1;
  std::array<uint8_t, Screen::kColumns> arrival_{};  // the cursor row as the cursor found it
  int visitFirstX_ = 0;  // the first column written since the cursor arrived on its row
  uint64_t nextSeq_ = 1;
};

}  // namespace

std::unique_ptr<ScreenSink> MakeTerminalSink(ByteOutput& out, bool isTerminal, int columns,
                                             int rows) {
  if (isTerminal) return std::make_unique<TerminalSink>(out, columns, rows);
  return std::make_unique<LogSink>(out);
}

std::string DosAnsiSgr(uint8_t attr) {
  const int fg = attr & 0x0F;
  std::string s = "\x1b[0;";
  if (fg >= 8) s += "1;";
  if (attr & 0x80) s += "5;";
  s += std::to_string(30 + kPcToAnsi[fg & 7]) + ";" +
       std::to_string(40 + kPcToAnsi[(attr >> 4) & 7]);
  return s + "m";
}

}  // namespace qz
