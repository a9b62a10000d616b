// FRONTIER.QZ, the news log: appending a line, counting lines, the daily cut.
#include "gamedata/frontier_log.h"

#include <string>

#include "gamedata/names.h"

namespace qz {

namespace {

constexpr size_t kLineWidth = 80;

int64_t CountLinesWide(Platform& p, std::string_view name) {
  TextReader in(p.files, name);
  int64_t n = 0;
  while (!in.Eof()) {
    in.SkipLine();
    ++n;
  }
  in.Close();
  return n;
}

}  // namespace

void AppendFrontierLine(Platform& p, std::string_view text) {
  text = text.substr(0, kLineWidth);
  // One open and close per line: the line is on the disk when this returns,
  // and another program may append between two calls.
  TextWriter out = p.files.Exists(kFrontierFile) ? TextWriter::Append(p.files, kFrontierFile)
                                                 : TextWriter::Create(p.files, kFrontierFile);
  out.WriteLine(text);
  out.Close();
}

int16_t CountTextLines(Platform& p, std::string_view name) {
  return static_cast<int16_t>(CountLinesWide(p, name.substr(0, kLineWidth)));
}

int64_t CutFrontierLog(Platform& p) {
  int64_t n = CountLinesWide(p, kFrontierFile);
  if (n <= kFrontierKeepLines) return n;

  // The new log is written beside the old one and renamed over it in one
  // step, so FRONTIER.QZ is at every moment either the whole old log or the
  // whole new one.
  FileReplacement replacement(p.files, kFrontierFile);
  TextWriter out = TextWriter::Into(p.files, replacement.Handle());
  TextReader in(p.files, kFrontierFile);
  for (int64_t dropped = 0; dropped < n - kFrontierKeepLines && !in.Eof(); ++dropped) in.SkipLine();
  while (!in.Eof()) out.WriteLine(in.ReadLine(kLineWidth));
  in.Close();
  out.Close();
  replacement.Commit();
  return n;
}

}  // namespace qz
