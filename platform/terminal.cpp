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

// How a character goes out: UTF-8, or (Utf8 false) ASCII and the line-drawing set.
struct Glyphs {
  bool Utf8 = true;
  LineDrawingSet Set;
  [[nodiscard]] bool Usable() const { return !Set.Enter.empty() && !Set.Exit.empty(); }
  // The terminal's character for a VT100 line-drawing one, by the pairs.
  [[nodiscard]] char Mapped(char vt) const {
    for (size_t i = 0; i + 1 < Set.Pairs.size(); i += 2)
      if (Set.Pairs[i] == vt) return Set.Pairs[i + 1];
    return Set.Pairs.empty() ? vt : '\0';
  }
};

// Appends c; in the line-drawing set when `inSet` says so, switching as needed.
void AppendGlyph(std::string& out, uint8_t c, const Glyphs& g, bool& inSet) {
  if (g.Utf8) {
    AppendUtf8Of(out, c);
    return;
  }
  const char vt = g.Usable() ? LineDrawingOfCp437(c) : '\0';
  const char mapped = vt != 0 ? g.Mapped(vt) : '\0';
  if (mapped != 0 && static_cast<uint8_t>(mapped) < 128) {
    if (!inSet) out += g.Set.Enter;
    inSet = true;
    out += mapped;
    return;
  }
  if (inSet) out += g.Set.Exit;
  inSet = false;
  out += AsciiOfCp437(c);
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
  TerminalSink(ByteOutput& out, const TerminalOptions& o)
      : sinkOut_(out),
        fixedCols_(o.Columns),
        fixedRows_(o.Rows),
        glyphs_{o.Utf8, o.LineDrawing},
        wholeScreen_(o.WholeScreen) {}

  [[nodiscard]] bool Showing() const override { return !tooSmall_; }
  // The terminal's rows as it tells them now (the screen's 25 at most).
  [[nodiscard]] int Rows() const override {
    int cols, rows;
    QuerySize(cols, rows);
    return std::min(rows, Screen::kRows);
  }

  void CellChanged(const Screen& s, int x, int y) override {
    if (screenMode_) return;  // drawn by differences at Flush
    const Cell& c = s.At(x, y);
    MoveStreamTo(x, y);
    if (c.Attr != sgrAttr_) {
      out_ += SgrOf(c.Attr, true);
      sgrAttr_ = c.Attr;
    }
    AppendGlyph(out_, c.Char, glyphs_, inSet_);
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
    if (!enabled_ && !glyphs_.Utf8 && glyphs_.Usable()) out_ += glyphs_.Set.Enable;
    enabled_ = true;
    if (screenMode_) Draw(s);
    LeaveSet();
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
    if (tooSmall_) {
      // Nothing of the screen was shown: the notice goes, the prompt starts at the top.
      out_ += CursorTo(1, 1);
      out_ += "\x1b[J";
      sinkOut_.Write(out_);
      out_.clear();
      return;
    }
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
  void LeaveSet() {
    if (inSet_) out_ += glyphs_.Set.Exit;
    inSet_ = false;
  }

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
    if (wholeScreen_ && (cols < Screen::kColumns || rows < Screen::kRows - 1)) {
      // Too small for the screen: said once for each size, nothing drawn.
      if (!tooSmall_) {
        out_ += "\x1b[0m\x1b[H\x1b[2J";
        out_ += "needs 80x25, have " + std::to_string(cols) + "x" + std::to_string(rows);
        sgrAttr_ = -1;
        valid_.fill(false);
        termX_ = termY_ = -1;
      }
      tooSmall_ = true;
      return;
    }
    if (tooSmall_) {
      out_ += "\x1b[0m\x1b[H\x1b[2J";
      tooSmall_ = false;
    }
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
        AppendGlyph(draw, c.Char, glyphs_, inSet_);
        shown_[i] = c;
        valid_[i] = true;
        termY_ = y;
        termX_ = x < cols ? x + 1 : -1;  // at the last column the cursor stays put
      }
    }
    if (inSet_) draw += glyphs_.Set.Exit;
    inSet_ = false;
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
  Glyphs glyphs_;
  bool inSet_ = false;    // the terminal is in its line-drawing set
  bool enabled_ = false;  // the set's enabling sequence has been sent
  bool wholeScreen_ = false;
  bool tooSmall_ = false;  // the terminal shows the size notice
};

// ---------------------------------------------------------------------------
// Log mode

// Characters that carry no text for a log: blanks, the frame drawing
// characters and the typing block.
bool IsLogText(uint8_t c) { return c != ' ' && c != 0 && !(c >= 179 && c <= 219); }

class LogSink : public ScreenSink {
 public:
  explicit LogSink(ByteOutput& out, bool utf8 = true) : sinkOut_(out), utf8_(utf8) {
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
      if (utf8_)
        AppendUtf8Of(text, c);
      else
        text += AsciiOfCp437(c);
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    if (!text.empty()) {
      out_ += text;
      out_ += '\n';
    }
    r = RowState{};
  }

  ByteOutput& sinkOut_;
  bool utf8_ = true;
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
  TerminalOptions o;
  o.Columns = columns;
  o.Rows = rows;
  return MakeTerminalSink(out, isTerminal, o);
}

std::unique_ptr<ScreenSink> MakeTerminalSink(ByteOutput& out, bool isTerminal,
                                             const TerminalOptions& options) {
  if (isTerminal) return std::make_unique<TerminalSink>(out, options);
  return std::make_unique<LogSink>(out, options.Utf8);
}

std::string AsciiOfUtf8(std::string_view utf8) {
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<uint8_t>(utf8[i]);
    const size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 1;
    if (n == 1 || i + n > utf8.size()) {
      out += b < 0x80 ? static_cast<char>(b) : '?';
      ++i;
      continue;
    }
    char32_t cp = b & (0x7F >> n);
    for (size_t k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<uint8_t>(utf8[i + k]) & 0x3F);
    uint8_t c = Cp437OfUnicode(cp);
    for (uint8_t glyph = 1; glyph < 32 && c == '?'; ++glyph)
      if (Cp437ToUnicode(glyph) == cp) c = glyph;  // the screen's glyphs below 32
    out += AsciiOfCp437(c);
    i += n;
  }
  return out;
}

char LineDrawingOfCp437(uint8_t c) {
  switch (c) {
    case 179:
    case 186: return 'x';  // vertical
    case 196:
    case 205: return 'q';  // horizontal
    case 218:
    case 201:
    case 213:
    case 214: return 'l';  // top-left
    case 191:
    case 187:
    case 183:
    case 184: return 'k';  // top-right
    case 192:
    case 200:
    case 211:
    case 212: return 'm';  // bottom-left
    case 217:
    case 188:
    case 189:
    case 190: return 'j';  // bottom-right
    case 195:
    case 198:
    case 199:
    case 204: return 't';  // tee pointing right
    case 180:
    case 181:
    case 182:
    case 185: return 'u';  // tee pointing left
    case 193:
    case 202:
    case 207:
    case 208: return 'v';  // tee pointing up
    case 194:
    case 203:
    case 209:
    case 210: return 'w';  // tee pointing down
    case 197:
    case 206:
    case 215:
    case 216: return 'n';  // cross
    case 176:
    case 177:
    case 178: return 'a';  // shades
    case 219: return '0';  // full block
    default: return 0;
  }
}

char AsciiOfCp437(uint8_t c) {
  // 0 to 31 are glyphs on the screen (a face, a heart, the arrows ...).
  static constexpr char kGlyphs[] = " @@hdcs**oomfnn*><|!PS_|^v><L-^v";
  if (c < 32) return kGlyphs[c];
  if (c == 127) return '^';
  if (c < 128) return static_cast<char>(c);
  // 128 to 175: letters with accents, currency, punctuation.
  static constexpr char kLatin[] =
      "CueaaaaceeeiiiAAEaAooouuyOUcLYPf"  // 128-159
      "aiounNao?++24!<>";                 // 160-175
  if (c <= 175) return kLatin[c - 128];
  if (c <= 178 || c == 219 || (c >= 220 && c <= 223)) return '#';  // shades and blocks
  switch (LineDrawingOfCp437(c)) {
    case 'x': return '|';
    case 'q': return c == 205 ? '=' : '-';
    case 0: break;
    default: return '+';
  }
  // 224 to 255: Greek letters and mathematical signs.
  static constexpr char kSigns[] = "aBGpSsutFOOd8fen=+><()/~o..vn2# ";
  if (c >= 224) return kSigns[c - 224];
  return '?';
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
