/*
 * Builds the whole bulletin in memory and returns it as one string of bytes. BulletinBytes first
 * gathers lines of coloured spans, section by section, and then joins them, adding colour
 * sequences for the Ansi kind alone. The complex's name, the standings' texts, the inmates and the
 * news lines go through Safe, directly or by way of Fit, before they become spans. BulletinKindOf
 * picks the kind from the file's name, and its caller has to deal with a name that fits neither.
 */
#include "view/bulletin.h"

#include "platform/terminal.h"
#include "platform/text.h"
#include "view/pages.h"
#include "view/public_view.h"

namespace qz {

namespace {

std::string Num(int64_t v) { return std::to_string(v); }

// Control characters of the game's texts as "?".
std::string Safe(std::string text) {
  // One byte replaces one byte, so columns keep their width. The cast matters where char is
  // signed: code page 437's letters from 128 up would be negative there and count as control
  // characters.
  for (char& c : text)
    if (static_cast<uint8_t>(c) < 32 || c == 127) c = '?';
  return text;
}

std::string Fit(std::string text, size_t width, bool right = false) {
  text = Safe(std::move(text));
  // The cut comes first, or width - size would wrap round below. Fit("12", 5, true) gives three
  // blanks and "12".
  if (text.size() > width) text.resize(width);
  if (right)
    text.insert(0, width - text.size(), ' ');
  else
    text.append(width - text.size(), ' ');
  return text;
}

std::string Rule() { return std::string(kBulletinColumns, static_cast<char>(0xCD)); }

}  // namespace

std::optional<BulletinKind> BulletinKindOf(std::string_view path) {
  // A shorter path cannot hold the extension, and size - 4 would wrap round.
  if (path.size() < 4) return std::nullopt;
  const std::string ext = UpperCaseText(path.substr(path.size() - 4));
  if (ext == ".ANS") return BulletinKind::Ansi;
  if (ext == ".ASC") return BulletinKind::Ascii;
  return std::nullopt;
}

std::string BulletinBytes(const GameState& g, BulletinKind kind) {
  std::vector<Line> lines;
  const std::string complex = g.ConfigFile.Readable() ? g.ConfigRead(kConfigComplexName) : "";
  lines.push_back({{Rule(), kAttrLabel}});
  {
    const std::string left = " Krathmor II" + (complex.empty() ? "" : " at " + Safe(complex));
    const std::string right = Safe(TodayText(g)) + " ";
    // Pushes the day to the right edge: 30 and 20 characters leave a gap of 79 - 50 = 29.
    const size_t gap = left.size() + right.size() < kBulletinColumns
                           ? kBulletinColumns - left.size() - right.size()
                           : 1;
    lines.push_back({{left, kAttrHeading}, {std::string(gap, ' '), kAttrText}, {right, kAttrText}});
  }
  lines.push_back({{Rule(), kAttrLabel}});
  lines.push_back({});

  const auto standings = Standings(g);
  lines.push_back({{" The standings: " + Num(static_cast<int64_t>(standings.size())) +
                        (standings.size() == 1 ? " player" : " players"),
                    kAttrHeading}});
  // Widths of the standings' columns. With a blank before each and one at the start, a row takes
  // 65 + 6 + 1 = 72 columns.
  static constexpr size_t kWidths[6] = {20, 5, 10, 5, 16, 9};
  static constexpr bool kRight[6] = {false, true, false, false, false, true};
  Line head{{" ", kAttrText}};
  for (size_t c = 0; c < kStandingColumns.size(); ++c)
    head.push_back(
        {" " + Fit(std::string(kStandingColumns[c]), kWidths[c], kRight[c]), kAttrLabel});
  lines.push_back(std::move(head));
  for (const Standing& s : standings) {
    const auto t = StandingTexts(s);
    Line row{{" ", kAttrText}};
    for (size_t c = 0; c < t.size(); ++c) {
      uint8_t attr = kAttrText;
      if (c == 3) attr = s.Alive ? kAttrAlive : kAttrDead;
      if (c == 4 && s.InPrison) attr = kAttrPrison;
      row.push_back({" " + Fit(t[c], kWidths[c], kRight[c]), attr});
    }
    lines.push_back(std::move(row));
  }
  if (standings.empty()) lines.push_back({{"  Nobody plays yet.", kAttrDim}});
  lines.push_back({});

  const auto cells = PublicPrison(g);
  int held = 0;
  for (const PublicCell& c : cells) held += c.Inmate.empty() ? 0 : 1;
  lines.push_back({{" The Hydrite Prison: " + Num(held) + " of " +
                        Num(static_cast<int64_t>(cells.size())) + " cells taken",
                    kAttrHeading}});
  for (const PublicCell& c : cells) {
    if (c.Inmate.empty()) continue;
    lines.push_back({{"  Cell " + std::string(1, c.Letter) + "  ", kAttrLabel},
                     {Fit(c.Inmate, 20), kAttrPrison},
                     {c.ReleaseDate.empty() ? "" : "  until " + c.ReleaseDate, kAttrText}});
  }
  lines.push_back({});

  const auto news = LastNews(g, kBulletinNewsLines);
  lines.push_back({{" News from the frontier", kAttrHeading}});
  for (const std::string& line : news) {
    std::string text = Safe(line);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    if (text.size() > kBulletinColumns) text.resize(kBulletinColumns);
    lines.push_back({{text, kAttrText}});
  }
  if (news.empty()) lines.push_back({{"  No news yet.", kAttrDim}});
  lines.push_back({{Rule(), kAttrLabel}});

  std::string out;
  out.reserve(16384);
  // No attribute is -1, so the first text sets its colour. After that a sequence is written only
  // on a change, and the colour carries over line ends.
  int attr = -1;
  for (const Line& line : lines) {
    for (const Span& s : line) {
      if (kind == BulletinKind::Ansi && s.Attr != attr && !s.Text.empty()) {
        out += DosAnsiSgr(s.Attr);
        attr = s.Attr;
      }
      out += s.Text;
    }
    out += "\r\n";
  }
  if (kind == BulletinKind::Ansi) out += "\x1b[0m";
  out += '\x1a';
  return out;
}

}  // namespace qz
