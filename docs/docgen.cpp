/*
 * Turns a tab-separated table of exit statuses into the tables of manual pages and Markdown
 * documents, and reads back which statuses a line of prose names. ParseExitStatusTable checks the
 * text and yields rows, which the caller hands to the other functions; nothing is kept between
 * calls. PrepareManPage and RefreshMarkdownSections walk a source line by line and put a generated
 * table where a directive or a pair of markers stands. Bad input ends in a std::runtime_error
 * instead of a partial result.
 */
#include "docs/docgen.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>

namespace qz::docs {

namespace {

// The kinds a row may have. KindWord has a word for each except "ok", which takes its final
// return, so a kind added here needs a case there or it will read "complete".
const std::set<std::string, std::less<>> kKinds = {"ok",     "halt",  "error", "input",
                                                   "signal", "found", "usage", "refused"};

// Keeps empty parts: n separators give n + 1 parts, and an empty text gives one empty part. The
// table parser depends on this, since a row without a report still has to count five fields.
std::vector<std::string> Split(std::string_view text, char sep) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    size_t end = text.find(sep, start);
    parts.emplace_back(text.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return parts;
}

// The lines are views into text, which must outlive them. A newline at the very end starts no
// further line, and one carriage return before a newline is dropped, so files with either line
// ending read alike.
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

// False for an empty string, so a blank status is not taken for a number. The unsigned char
// matters: isdigit is undefined for negative values.
bool AllDigits(std::string_view s) {
  return !s.empty() &&
         std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); });
}

// scdoc takes * and _ as emphasis and \ as its escape.
std::string ScdocText(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '*' || c == '_' || c == '\\') out += '\\';
    out += c;
  }
  // A trailing blank would be lost in the page anyway.
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// A bare | would end the table cell, and the other characters would start emphasis, code or HTML.
// For example, a|b becomes a\|b.
std::string MarkdownText(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '|' || c == '*' || c == '_' || c == '\\' || c == '<' || c == '`') out += '\\';
    out += c;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

std::string KindWord(const ExitStatusRow& row) {
  if (row.Kind == "halt") return "halt";
  if (row.Kind == "error") return "run-time error";
  if (row.Kind == "input") return "keyboard input ended";
  if (row.Kind == "found") return "findings";
  if (row.Kind == "usage") return "not understood";
  if (row.Kind == "refused") return "refused";
  if (row.Kind == "signal") return "signal";
  return "complete";
}

// The prefix tells apart a halt and a run-time error that share a number, such as "halt 26" and
// "error 26". Other kinds show the bare status.
std::string StatusCell(const ExitStatusRow& row) {
  if (row.Kind == "halt") return "halt " + row.Status;
  if (row.Kind == "error") return "error " + row.Status;
  return row.Status;
}

// Gives "2", "2 and 3" or "2, 3 and 100"; an empty list gives an empty string.
std::string JoinNumbers(const std::vector<int>& numbers) {
  std::string out;
  for (size_t i = 0; i < numbers.size(); ++i) {
    if (i > 0) out += i + 1 == numbers.size() ? " and " : ", ";
    out += std::to_string(numbers[i]);
  }
  return out;
}

// The report column holds the lines of MAINTQZ's exit report; the other
// programs end with one line of their own, which their pages describe.
constexpr std::string_view kReportProgram = "MAINTQZ";

// Also false when none of MAINTQZ's rows has a report, so the extra column appears only when there
// is something to put in it.
bool ShowsReports(const std::vector<ExitStatusRow>& rows, std::string_view program) {
  return program == kReportProgram &&
         std::any_of(rows.begin(), rows.end(),
                     [&](const ExitStatusRow& r) { return r.For(program) && !r.Report.empty(); });
}

constexpr std::string_view kDirective = "; exit-status:";
// Left open because a list of programs may follow before the closing -->. The end marker, by
// contrast, must be the whole line.
constexpr std::string_view kBegin = "<!-- exit-status begin";
constexpr std::string_view kEnd = "<!-- exit-status end -->";

std::string Trim(std::string_view s) {
  size_t a = s.find_first_not_of(" \t");
  if (a == std::string_view::npos) return {};
  size_t b = s.find_last_not_of(" \t");
  return std::string(s.substr(a, b - a + 1));
}

}  // namespace

bool ExitStatusRow::For(std::string_view program) const {
  return std::find(Programs.begin(), Programs.end(), program) != Programs.end();
}

// -1 stands for a status that is no plain number, such as 128+N; callers use it to leave signal
// rows out of numeric comparisons.
int ExitStatusRow::Number() const { return AllDigits(Status) ? std::stoi(Status) : -1; }

// Fields in order: status, programs separated by commas, kind, report, meaning. Blank lines and
// lines starting with # are skipped but still counted, so the number in an error is the line's
// place in the file. The first bad line ends the parse.
std::vector<ExitStatusRow> ParseExitStatusTable(std::string_view text) {
  std::vector<ExitStatusRow> rows;
  int lineNumber = 0;
  for (std::string_view line : Lines(text)) {
    ++lineNumber;
    if (line.empty() || line.front() == '#') continue;
    const std::vector<std::string> f = Split(line, '\t');
    // Does not return, so the code after a failed check can rely on what was checked; f[4] is read
    // only once the count is known to be 5.
    auto fail = [&](const std::string& why) {
      throw std::runtime_error("exit-status table, line " + std::to_string(lineNumber) + ": " +
                               why);
    };
    if (f.size() != 5)
      fail("expected 5 fields separated by tabs, found " + std::to_string(f.size()));
    ExitStatusRow row;
    row.Status = f[0];
    for (const std::string& p : Split(f[1], ',')) {
      if (Trim(p).empty()) fail("an empty program name");
      row.Programs.push_back(Trim(p));
    }
    row.Kind = f[2];
    row.Report = f[3];
    row.Meaning = f[4];
    if (!kKinds.contains(row.Kind)) fail("unknown kind \"" + row.Kind + "\"");
    // The conditional splits the rule in two: a signal row must read exactly 128+N, any other row
    // must be digits of at most 255. The digits are tested first, so Number() is not -1 when it is
    // compared.
    if (row.Kind == "signal" ? row.Status != "128+N" : !AllDigits(row.Status) || row.Number() > 255)
      fail("a status that is not 0 to 255 (or 128+N for a signal): \"" + row.Status + "\"");
    if (row.Meaning.empty()) fail("no meaning");
    rows.push_back(std::move(row));
  }
  return rows;
}

std::vector<ExitStatusRow> LoadExitStatusTable(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::stringstream s;
  s << in.rdbuf();
  return ParseExitStatusTable(s.str());
}

// Keeps the order in which the names first appear in the table.
std::vector<std::string> ProgramsOf(const std::vector<ExitStatusRow>& rows) {
  std::vector<std::string> programs;
  for (const ExitStatusRow& row : rows)
    for (const std::string& p : row.Programs)
      if (std::find(programs.begin(), programs.end(), p) == programs.end()) programs.push_back(p);
  return programs;
}

// Collects the set of kinds for each number, so two rows of one kind do not count as shared, while
// a halt 26 and an error 26 do. The map returns the numbers in ascending order.
std::vector<int> SharedNumbers(const std::vector<ExitStatusRow>& rows, std::string_view program) {
  std::map<int, std::set<std::string>> kinds;
  for (const ExitStatusRow& row : rows)
    if (row.For(program) && row.Number() >= 0) kinds[row.Number()].insert(row.Kind);
  std::vector<int> shared;
  for (const auto& [number, k] : kinds)
    if (k.size() > 1) shared.push_back(number);
  return shared;
}

// Writes the table and then the notes that apply to this program. The decision on the report
// column is made once, because the heading and every row must have the same number of cells.
std::string ScdocExitStatus(const std::vector<ExitStatusRow>& rows, std::string_view program) {
  const bool reports = ShowsReports(rows, program);
  std::string out;
  out += "[[ *Status*\n";
  if (reports) out += ":[ *Report line*\n";
  out += ":< *What it means, what to do*\n";
  for (const ExitStatusRow& row : rows) {
    if (!row.For(program)) continue;
    out += "|  " + StatusCell(row) + "\n";
    if (reports)
      out += ":  " + (row.Report.empty() ? std::string("-") : ScdocText(row.Report)) + "\n";
    out += ":  " + ScdocText(row.Meaning) + "\n";
  }
  out += "\n";
  const std::vector<int> shared = SharedNumbers(rows, program);
  if (!shared.empty()) {
    out += "The " + std::string(shared.size() > 1 ? "numbers " : "number ") + JoinNumbers(shared) +
           (shared.size() > 1 ? " are" : " is") +
           " both a halt code and a run-time error. A script that must tell them apart reads "
           "standard error: every run-time error writes one line there, naming the program, the "
           "file, what failed and why, and the code and place; a halt writes none (halt 26 "
           "aside).\n\n";
  }
  // Signal rows have Number() -1 and do not count here; only plain statuses of 129 and up bring
  // out the note.
  bool above128 = false;
  for (const ExitStatusRow& row : rows)
    if (row.For(program) && row.Number() > 128) above128 = true;
  if (above128) {
    out += "Not every status above 128 is a signal: ";
    std::vector<int> errors;
    for (const ExitStatusRow& row : rows)
      if (row.For(program) && row.Number() > 128) errors.push_back(row.Number());
    out += JoinNumbers(errors) + " are run-time errors.\n";
  }
  return out;
}

// Copies the page source, completing its title line and replacing each directive line with the
// program's table and notes.
std::string PrepareManPage(std::string_view source, const std::vector<ExitStatusRow>& rows,
                           std::string_view version) {
  const std::vector<std::string> programs = ProgramsOf(rows);
  std::string out;
  bool first = true;
  for (std::string_view line : Lines(source)) {
    if (first) {
      first = false;
      const size_t open = line.find('(');
      // Accepts a name followed by a one-digit section and nothing else: in QZCONV(1) the
      // parenthesis is at 6 and the length is 9. A first line of another form is treated like any
      // other line.
      if (open != std::string_view::npos && line.size() == open + 3 && line.back() == ')' &&
          std::isdigit(static_cast<unsigned char>(line[open + 1]))) {
        out += std::string(line) + " \"krathmor2-sysop " + std::string(version) +
               "\" \"Krathmor II sysop's manual\"\n";
        continue;
      }
    }
    if (line.starts_with(kDirective)) {
      const std::string program = Trim(line.substr(kDirective.size()));
      // Without this check a misspelt program name would yield a table with headings and no rows.
      if (std::find(programs.begin(), programs.end(), program) == programs.end())
        throw std::runtime_error("the exit-status table has no rows for \"" + program + "\"");
      out += ScdocExitStatus(rows, program);
      continue;
    }
    out += std::string(line) + "\n";
  }
  return out;
}

// An empty program list means no filter: every row with all its names. Otherwise a row appears if
// it applies to one of the listed programs, and its names are cut down to those listed.
std::string MarkdownExitStatus(const std::vector<ExitStatusRow>& rows,
                               const std::vector<std::string>& programs) {
  auto wanted = [&](const ExitStatusRow& row) {
    if (programs.empty()) return true;
    return std::any_of(programs.begin(), programs.end(),
                       [&](const std::string& p) { return row.For(p); });
  };
  std::string out =
      "| Status | Programs | Kind | MAINTQZ's report line | What it means, what to do |\n"
      "|---|---|---|---|---|\n";
  for (const ExitStatusRow& row : rows) {
    if (!wanted(row)) continue;
    std::string names;
    for (const std::string& p : row.Programs) {
      if (!programs.empty() && std::find(programs.begin(), programs.end(), p) == programs.end())
        continue;
      names += (names.empty() ? "" : ", ") + p;
    }
    out += "| " + row.Status + " | " + names + " | " + KindWord(row) + " | " +
           (row.Report.empty() ? std::string() : "\"" + MarkdownText(row.Report) + "\"") + " | " +
           MarkdownText(row.Meaning) + " |\n";
  }
  return out;
}

// Replaces what stands between the markers and keeps the markers themselves, so a second pass over
// the result with the same rows gives the same text.
std::string RefreshMarkdownSections(std::string_view document,
                                    const std::vector<ExitStatusRow>& rows) {
  std::string out;
  bool inside = false;
  for (std::string_view line : Lines(document)) {
    // The old table is dropped up to the end marker; the new one was already written when the
    // begin marker was met.
    if (inside) {
      if (line == kEnd) {
        inside = false;
        out += std::string(line) + "\n";
      }
      continue;
    }
    out += std::string(line) + "\n";
    if (line.starts_with(kBegin) && line.ends_with("-->")) {
      // The text between the marker's fixed start and the three characters of -->. For ": MAINTQZ
      // QZCONV" the list is those two names; without a colon it stays empty and the table covers
      // all programs.
      std::string filter = Trim(line.substr(kBegin.size(), line.size() - kBegin.size() - 3));
      std::vector<std::string> programs;
      if (!filter.empty() && filter.front() == ':') {
        std::istringstream words(filter.substr(1));
        for (std::string w; words >> w;) programs.push_back(w);
      }
      out += MarkdownExitStatus(rows, programs);
      inside = true;
    }
  }
  // Otherwise everything after the begin marker would vanish from the document without a word.
  if (inside) throw std::runtime_error("an exit-status section without its end line");
  return out;
}

// Both ends of a range belong to it: 3 to 5 covers 3 and 5.
bool NamedStatuses::Covers(int status) const {
  if (std::find(Single.begin(), Single.end(), status) != Single.end()) return true;
  return std::any_of(Ranges.begin(), Ranges.end(),
                     [&](const auto& r) { return r.first <= status && status <= r.second; });
}

// Works in two passes: the first collects the numbers and the text behind each, the second decides
// from that text what each number means. "1, 3-5 or 128+n" gives the single statuses 1 and 128 and
// the range 3 to 5.
NamedStatuses StatusesNamedIn(std::string_view line) {
  NamedStatuses named;
  std::vector<int> numbers;  // with the text between each and the next
  std::vector<std::string> gaps;
  size_t i = 0;
  std::string gap;
  while (i < line.size()) {
    const unsigned char c = static_cast<unsigned char>(line[i]);
    // A digit after a letter, another digit or a dot starts no number, which keeps out versions
    // such as .996 and names that end in a digit.
    const bool boundary =
        i == 0 || !(std::isalnum(static_cast<unsigned char>(line[i - 1])) || line[i - 1] == '.');
    if (std::isdigit(c) && boundary) {
      size_t j = i;
      while (j < line.size() && std::isdigit(static_cast<unsigned char>(line[j]))) ++j;
      // A number glued to letters ("15th") or a manual section ("MAINTQZ(1)")
      // names no status.
      const bool gluedAfter = j < line.size() && std::isalpha(static_cast<unsigned char>(line[j]));
      const bool section = i >= 2 && line[i - 1] == '(' &&
                           std::isalnum(static_cast<unsigned char>(line[i - 2])) &&
                           j < line.size() && line[j] == ')';
      if (gluedAfter || section) {
        // The skipped digits stay in the gap, so the numbers on either side are not mistaken for
        // the ends of a range.
        gap += std::string(line.substr(i, j - i));
        i = j;
        continue;
      }
      // The text before the first number belongs to no number and is thrown away. With the push
      // after the loop, gaps[k] is the text that follows numbers[k].
      if (!numbers.empty()) gaps.push_back(gap);
      gap.clear();
      numbers.push_back(std::stoi(std::string(line.substr(i, j - i))));
      i = j;
      continue;
    }
    gap += static_cast<char>(c);
    ++i;
  }
  gaps.push_back(gap);
  for (size_t k = 0; k < numbers.size(); ++k) {
    const std::string after = gaps[k];
    const std::string trimmed = Trim(after);
    if (numbers[k] == 128 && trimmed.starts_with("+")) {
      named.Single.push_back(128);
      continue;
    }
    // Only a hyphen, "to" or an en dash (the three UTF-8 bytes) standing alone between two numbers
    // makes a range; "3, 5" stays two single statuses.
    if (k + 1 < numbers.size() &&
        (trimmed == "-" || trimmed == "to" || trimmed == "\xE2\x80\x93")) {
      named.Ranges.emplace_back(numbers[k], numbers[k + 1]);
      // Steps over the upper end so that it is not listed again as a single status. In "1-3-5"
      // this gives the range 1 to 3 and then 5 alone.
      ++k;
      continue;
    }
    named.Single.push_back(numbers[k]);
  }
  return named;
}

}  // namespace qz::docs
