// The exit-status table (docs/exit-status.tsv) against the programs: their
// messages, the codes they can end with, the tables of the README and the
// guide, the manual pages and the programs' usage lines.
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "docs/docgen.h"
#include "halts/halts.h"
#include "maint/exit_report.h"
#include "platform/errors.h"
#include "testing/test_platform.h"
#include "transaction/transaction.h"

namespace qz::docs {
namespace {

namespace fs = std::filesystem;

// Holds one parsed table against three kinds of evidence: the constants and message functions
// linked into the test, the text files under the source directory, and the manual pages and
// programs already built. The ExitStatusTable tests share the checked-in rows through Table(),
// often narrowed by NumbersOf() to one program and kind. The parser and manual page tests at the
// end use short literal texts instead, so edits to the checked-in table do not affect them. The
// page and usage tests read build results, so the pages and programs have to be built before they
// run.
const std::string kSource = QZ_SOURCE_DIR;
const std::string kBin = QZ_BUILD_BIN;

// A file that cannot be opened gives an empty string, not an exception, so a missing file shows up
// as a failed search in the calling test. Binary mode keeps line ends as they are for the exact
// comparisons.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

const std::vector<ExitStatusRow>& Table() {
  // Loaded on the first call and then shared. If loading throws, the static stays uninitialised
  // and the next call tries again, so each test that needs the table reports the error itself.
  static const std::vector<ExitStatusRow> rows =
      LoadExitStatusTable(kSource + "/docs/exit-status.tsv");
  return rows;
}

// Rows with the same number fold into one entry, and a "128+N" row appears as -1. A program
// without rows of that kind gives an empty set.
std::set<int> NumbersOf(std::string_view program, std::string_view kind) {
  std::set<int> numbers;
  for (const ExitStatusRow& row : Table())
    if (row.For(program) && row.Kind == kind) numbers.insert(row.Number());
  return numbers;
}

// Written out here instead of taken from ProgramsOf(), so that a program dropped from the table
// makes a test fail rather than go unchecked.
const std::vector<std::string> kPrograms = {"MAINTQZ", "QZCONFIG", "QZCONV"};

TEST(ExitStatusTable, NamesTheThreeProgramsAndGivesEachItsSuccess) {
  const std::vector<std::string> programs = ProgramsOf(Table());
  for (const std::string& p : kPrograms) {
    EXPECT_NE(std::find(programs.begin(), programs.end(), p), programs.end()) << p;
    EXPECT_EQ(NumbersOf(p, "ok"), std::set<int>{0}) << p;
    EXPECT_EQ(NumbersOf(p, "signal"), std::set<int>{-1}) << p << " has its 128+N row";
  }
}

TEST(ExitStatusTable, HaltsAreExactlyThoseMaintqzRaises) {
  // Compared as whole sets, so both a halt absent from the table and a row for a halt not listed
  // here fail. A new halt of MAINTQZ has to be added in both places.
  const std::set<int> raised = {
      kHaltConfigMissing,  kHaltBadHoursBetweenCalls, kHaltBadMinutesPerPlayer,
      kHaltBadCombatDelay, kHaltInvalidDate,          kHaltMapMissing,
      kHaltOtherNode,      kHaltPrisonMissing,        kHaltOldMapFormat};
  EXPECT_EQ(NumbersOf("MAINTQZ", "halt"), raised);
  // The one halt of the other two: another run holds the game's run lock.
  EXPECT_EQ(NumbersOf("QZCONFIG", "halt"), std::set<int>{kRunLockHalt});
  EXPECT_EQ(NumbersOf("QZCONV", "halt"), std::set<int>{kRunLockHalt});
}

TEST(ExitStatusTable, ReportLinesAreTheExitReportsOwn) {
  for (const ExitStatusRow& row : Table()) {
    if (!row.For("MAINTQZ")) continue;
    SCOPED_TRACE(row.Status + " " + row.Kind);
    if (row.Kind == "halt") {
      EXPECT_EQ(row.Report, HaltMessage(static_cast<uint16_t>(row.Number())));
    }
    if (row.Kind == "error") {
      EXPECT_EQ(row.Report, RunTimeErrorMessage(static_cast<uint16_t>(row.Number())));
    }
    if (row.Kind == "ok" || row.Kind == "signal") {
      // What the exit report shows for a complete run, and for signal 15.
      TestPlatform tp;
      NodeLock lock;
      RunEnd end;
      std::string expected = row.Report;
      if (row.Kind == "signal") {
        end = RunEnd{EndKind::Signalled, 15, {}, {}};
        // The signal row's report line holds the letter N where the screen shows the number. Only
        // the first capital N is replaced, so the wording before it must not contain one; with
        // none at all, replace() throws and the test fails.
        expected.replace(expected.find('N'), 1, "15");
        EXPECT_EQ(ExitReport(tp.Get(), end, lock), 128 + 15);
      } else {
        EXPECT_EQ(ExitReport(tp.Get(), end, lock), 0);
      }
      std::string screen;
      // Screen rows count from 1. The newline after each row keeps a report line from matching
      // across two rows.
      for (int y = 1; y <= Screen::kRows; ++y) screen += tp.screen.RowText(y) + "\n";
      EXPECT_NE(screen.find(expected), std::string::npos) << screen;
    }
  }
}

TEST(ExitStatusTable, EveryRunTimeErrorAFileOperationCanGiveIsListedForEveryProgram) {
  // Walks the enumeration by number, which relies on its values running from 0 without gaps and on
  // Other being the last; a kind placed after Other would not be tried.
  std::set<int> fromFiles;
  for (int kind = 0; kind <= static_cast<int>(FailureKind::Other); ++kind)
    fromFiles.insert(RunTimeCodeFor(static_cast<FailureKind>(kind)));
  fromFiles.insert(kErrReadPastEnd);   // a short read
  fromFiles.insert(kErrHeapOverflow);  // no memory left
  for (const std::string& p : kPrograms) {
    const std::set<int> listed = NumbersOf(p, "error");
    // Checked in this direction only: a program may list further run-time errors that do not come
    // from files, as the checks below show.
    for (int code : fromFiles)
      EXPECT_TRUE(listed.contains(code)) << p << " run-time error " << code;
  }
  // The ones raised by a program's own code.
  EXPECT_TRUE(NumbersOf("QZCONFIG", "error").contains(kErrBadNumber));
  EXPECT_TRUE(NumbersOf("MAINTQZ", "error").contains(kErrRange));
  // The end of the keyboard input, which only QZCONFIG reads.
  EXPECT_EQ(ExitStatusOf(RunEnd{EndKind::InputEnded, 0, {}, {}}), 1);
  EXPECT_EQ(NumbersOf("QZCONFIG", "input"), std::set<int>{1});
}

TEST(ExitStatusTable, SharedNumbersAreNamedInThePage) {
  EXPECT_EQ(SharedNumbers(Table(), "MAINTQZ"), (std::vector<int>{2, 3, 4}));
  const std::string page = ScdocExitStatus(Table(), "MAINTQZ");
  EXPECT_NE(page.find("The numbers 2, 3 and 4 are both a halt code and a run-time error."),
            std::string::npos)
      << page;
  EXPECT_NE(page.find("150, 152, 154, 201 and 203 are run-time errors"), std::string::npos) << page;
  // QZCONV has a single halt, kRunLockHalt, so this holds while that number is not also one of its
  // run-time errors.
  EXPECT_TRUE(SharedNumbers(Table(), "QZCONV").empty());
  // Only MAINTQZ writes the report lines; the others' pages have no such column.
  EXPECT_NE(page.find("*Report line*"), std::string::npos);
  EXPECT_EQ(ScdocExitStatus(Table(), "QZCONFIG").find("Report line"), std::string::npos);
  EXPECT_EQ(ScdocExitStatus(Table(), "QZCONV").find("File Not Found"), std::string::npos);
}

// README.md and the guide hold the table as qz-docgen makes it
// (`cmake --build build --target exit-status-docs` refreshes them).
TEST(ExitStatusTable, ReadmeAndGuideHoldTheTableAsItIs) {
  for (const std::string name : {"README.md", "docs/sysop-guide.md"}) {
    SCOPED_TRACE(name);
    const std::string text = ReadText(kSource + "/" + name);
    // Without this check a document that has lost its markers would pass, since there would be no
    // section to remake and the text would come back unchanged.
    ASSERT_NE(text.find("<!-- exit-status begin"), std::string::npos) << "no exit-status section";
    // Remaking the sections must change nothing, the same comparison that qz-docgen check makes.
    EXPECT_EQ(RefreshMarkdownSections(text, Table()), text)
        << "out of date: run cmake --build build --target exit-status-docs";
  }
  const std::string readme = ReadText(kSource + "/README.md");
  // A section may be limited to named programs, so being up to date does not prove that every row
  // is there. The bars and blanks around the status keep "2" from matching inside "26".
  for (const ExitStatusRow& row : Table())
    EXPECT_NE(readme.find("| " + row.Status + " | "), std::string::npos) << row.Status;
}

// Each program of the table has its page, whose EXIT STATUS section is made
// from the table.
TEST(ExitStatusTable, EachProgramsPageIsMadeFromTheTable) {
  for (const std::string& p : ProgramsOf(Table())) {
    SCOPED_TRACE(p);
    const std::string source = ReadText(kSource + "/docs/man/" + p + ".1.scd");
    // The newlines on both sides require the directive to fill a whole line and the program name
    // to be complete.
    EXPECT_NE(source.find("\n; exit-status: " + p + "\n"), std::string::npos);
    // The pages lie in a man directory beside the one with the programs: with programs in
    // build/bin, the page is build/man/MAINTQZ.1.
    const std::string page = ReadText(fs::path(kBin).parent_path().string() + "/man/" + p + ".1");
    EXPECT_NE(page.find("What it means, what to do"), std::string::npos);
    for (const ExitStatusRow& row : Table()) {
      if (row.For(p)) {
        EXPECT_NE(page.find(row.Status), std::string::npos) << row.Status;
      }
    }
  }
}

struct ProgramRun {
  int Status = -1;
  std::string Out;
};

// Runs a program in an empty directory, input from /dev/null.
ProgramRun RunIn(const fs::path& dir, const std::string& command) {
  // The output goes beside the directory, not into it, because the caller checks afterwards that
  // the program left the directory empty.
  const fs::path out = dir.parent_path() / (dir.filename().string() + ".out");
  // The paths are put in single quotes, but the command is inserted as it stands, so the caller
  // quotes what needs it. The program is not started if cd fails.
  const std::string line =
      "cd '" + dir.string() + "' && " + command + " </dev/null >'" + out.string() + "' 2>&1";
  const int raw = std::system(line.c_str());
  ProgramRun r;
  // std::system returns a wait status, in which an exit with 2 is not the number 2, so it has to
  // be unpacked. The value -1 cannot be confused with an exit status, which is 0 to 255.
  r.Status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.Out = ReadText(out.string());
  fs::remove(out);
  return r;
}

// The usage text ends with its summary of the exit statuses, a line or two
// from "Exit status", which points to the manual page; every status it names
// is the program's in the table, and it names 0 and every halt.
TEST(ExitStatusTable, UsageLinesAgreeWithTheTable) {
  // A writable array, since mkdtemp puts the name it chose in place of the X's.
  char tmpl[] = "/tmp/qz-usage-XXXXXX";
  ASSERT_NE(::mkdtemp(tmpl), nullptr);
  const fs::path base = tmpl;
  int answered = 0;
  for (const std::string& p : ProgramsOf(Table())) {
    SCOPED_TRACE(p);
    const fs::path dir = base / p;
    fs::create_directories(dir);
    const ProgramRun r = RunIn(dir, "'" + kBin + "/" + p + "' --help");
    if (r.Status != 0) continue;  // the program does not answer --help (yet)
    ++answered;
    EXPECT_TRUE(fs::is_empty(dir)) << "--help touched the directory";
    std::vector<std::string> lines;
    std::istringstream in(r.Out);
    for (std::string l; std::getline(in, l);)
      if (!l.empty()) lines.push_back(l);
    // One past the last line means that no summary was found; the assertion after the loop relies
    // on it.
    size_t from = lines.size();
    for (size_t i = 0; i < lines.size(); ++i) {
      // "exit status" has 11 characters; a shorter line gives a shorter head and does not match.
      // The cast to unsigned char is needed because tolower is undefined for negative values.
      std::string head = lines[i].substr(0, 11);
      for (char& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      // The search goes on after a match, so the last line that begins this way starts the
      // summary.
      if (head == "exit status") from = i;
    }
    ASSERT_LT(from, lines.size()) << "no line begins with \"Exit status\":\n" << r.Out;
    std::string summary;
    // Joined with blanks, so that a list of statuses broken over two lines is read as one.
    for (size_t i = from; i < lines.size(); ++i) summary += (i > from ? " " : "") + lines[i];
    EXPECT_TRUE(summary.find("man " + p) != std::string::npos ||
                summary.find(p + "(1)") != std::string::npos)
        << "the summary points to the manual page: " << summary;
    const NamedStatuses named = StatusesNamedIn(summary);
    std::set<int> known;
    for (const ExitStatusRow& row : Table()) {
      if (!row.For(p)) continue;
      if (row.Number() >= 0) {
        known.insert(row.Number());
      } else {
        // StatusesNamedIn() gives 128 for "128+N", so signal 0 is included to make 128 itself
        // known; the loop covers 128 to 192.
        for (int signal = 0; signal <= 64; ++signal) known.insert(128 + signal);  // 128+N
      }
    }
    for (int n : named.Single) EXPECT_TRUE(known.contains(n)) << n << " in: " << summary;
    // Only the ends of a range must be statuses of the program. In "2 to 203" the numbers between
    // need not all exist.
    for (const auto& [a, b] : named.Ranges) {
      EXPECT_TRUE(known.contains(a)) << a << " in: " << summary;
      EXPECT_TRUE(known.contains(b)) << b << " in: " << summary;
    }
    EXPECT_TRUE(named.Covers(0)) << summary;
    // Halts have to be named one by one or fall within a range; run-time errors may be left out of
    // the summary.
    for (int halt : NumbersOf(p, "halt"))
      EXPECT_TRUE(named.Covers(halt)) << halt << " in: " << summary;
  }
  fs::remove_all(base);
  // Comes after the removal because GTEST_SKIP leaves the test at once. The count keeps a run in
  // which nothing was compared from looking like a pass.
  if (answered == 0) GTEST_SKIP() << "no program answers --help yet";
}

TEST(ExitStatusTableParser, RefusesMalformedRows) {
  struct Case {
    std::string Text, Message;
  };
  const std::vector<Case> cases = {
      {"# comment\n0\tMAINTQZ\tok\tNormal Exit\n", "line 2: expected 5 fields"},
      {"0\tMAINTQZ\tfine\t\tmeaning\n", "unknown kind"},
      {"x\tMAINTQZ\thalt\t\tmeaning\n", "a status that is not 0 to 255"},
      {"300\tMAINTQZ\terror\t\tmeaning\n", "a status that is not 0 to 255"},
      {"129\tMAINTQZ\tsignal\t\tmeaning\n", "(or 128+N for a signal)"},
      {"2\tMAINTQZ,\terror\t\tmeaning\n", "an empty program name"},
      {"2\tMAINTQZ\terror\t\t\n", "no meaning"},
  };
  for (const Case& c : cases) {
    try {
      ParseExitStatusTable(c.Text);
      ADD_FAILURE() << "accepted: " << c.Text;
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.Message), std::string::npos) << e.what();
    }
  }
  // One row with the characters that need escaping and a CR LF ending, whose CR must not reach the
  // last field. Markdown escapes the bar because it separates cells there; the scdoc output leaves
  // it alone.
  const auto rows = ParseExitStatusTable("26\tMAINTQZ\thalt\tA|B *x*\tWhat_to do\r\n");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(MarkdownExitStatus(rows).substr(MarkdownExitStatus(rows).find("| 26")),
            "| 26 | MAINTQZ | halt | \"A\\|B \\*x\\*\" | What\\_to do |\n");
  EXPECT_NE(ScdocExitStatus(rows, "MAINTQZ").find(":  A|B \\*x\\*\n:  What\\_to do\n"),
            std::string::npos);
}

TEST(ExitStatusTableParser, ReadsTheStatusesAUsageLineNames) {
  struct Case {
    std::string Line;
    std::vector<int> Single;
    std::vector<std::pair<int, int>> Ranges;
  };
  // The cases also fix what is not a status: the section number in "MAINTQZ(1)", the digits of
  // ".997" and the "15" of "15th".
  const std::vector<Case> cases = {
      {"Exit status: 0 done; 1-4, 6, 19, 26, 28, 30 halts; see man MAINTQZ.",
       {0, 6, 19, 26, 28, 30},
       {{1, 4}}},
      {"0 ok, 2 to 203 run-time errors, 128+N a signal (MAINTQZ(1))", {0, 128}, {{2, 203}}},
      {"Version .997 files, 15th run: 5", {5}, {}},
  };
  for (const Case& c : cases) {
    const NamedStatuses n = StatusesNamedIn(c.Line);
    EXPECT_EQ(n.Single, c.Single) << c.Line;
    EXPECT_EQ(n.Ranges, c.Ranges) << c.Line;
  }
  EXPECT_TRUE(StatusesNamedIn("1-4").Covers(3));
  // 5 lies in the gap between the range and the single 6, so neither covers it.
  EXPECT_FALSE(StatusesNamedIn("1-4, 6").Covers(5));
}

TEST(ManPagePreparation, FillsTheSectionAndTheTitleAndRefusesAnUnknownProgram) {
  const auto rows = ParseExitStatusTable("0\tMAINTQZ\tok\tNormal Exit\tDone.\n");
  const std::string page =
      PrepareManPage("MAINTQZ(1)\n\n# EXIT STATUS\n\n; exit-status: MAINTQZ\n", rows, "9.8.7");
  EXPECT_EQ(page.substr(0, page.find('\n')),
            "MAINTQZ(1) \"krathmor2-sysop 9.8.7\" \"Krathmor II sysop's manual\"");
  EXPECT_NE(page.find("|  0\n:  Normal Exit\n:  Done.\n"), std::string::npos) << page;
  EXPECT_EQ(page.find("; exit-status"), std::string::npos);
  // A title line that already has its footer is left as it is.
  EXPECT_EQ(PrepareManPage("X(5) \"a\" \"b\"\n", rows, "1").substr(0, 12), "X(5) \"a\" \"b\"");
  // The table parsed above has only a MAINTQZ row, so QZVIEW is unknown to it.
  EXPECT_THROW(PrepareManPage("X(1)\n; exit-status: QZVIEW\n", rows, "1"), std::runtime_error);
}

}  // namespace
}  // namespace qz::docs
