// The documentation made at build time from docs/exit-status.tsv: the EXIT
// STATUS section of each program's manual page (scdoc), and the Markdown
// table kept in README.md and the sysop's guide.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qz::docs {

// One row of the exit-status table.
struct ExitStatusRow {
  std::string Status;                 // "0", "26", or "128+N"
  std::vector<std::string> Programs;  // e.g. {"MAINTQZ", "QZCONFIG"}
  std::string Kind;                   // ok, halt, error, input, signal, found, usage
  std::string Report;                 // MAINTQZ's exit report line, or empty
  std::string Meaning;

  bool For(std::string_view program) const;
  // The status as a number; -1 for "128+N".
  int Number() const;
};

// Parses the table. Throws std::runtime_error naming the line of a row that
// does not have its five fields, a known kind and a status.
std::vector<ExitStatusRow> ParseExitStatusTable(std::string_view text);
std::vector<ExitStatusRow> LoadExitStatusTable(const std::string& path);

// Every program the table names, in the order of first appearance.
std::vector<std::string> ProgramsOf(const std::vector<ExitStatusRow>& rows);

// The statuses shared by two rows of different kinds for one program (halt 2
// and run-time error 2), in increasing order.
std::vector<int> SharedNumbers(const std::vector<ExitStatusRow>& rows, std::string_view program);

// The body of a manual page's EXIT STATUS section for one program, in scdoc;
// MAINTQZ's has a column with its exit report's lines.
std::string ScdocExitStatus(const std::vector<ExitStatusRow>& rows, std::string_view program);

// A manual page's scdoc source made ready for scdoc: a comment line
// "; exit-status: NAME" becomes the EXIT STATUS body of program NAME, and a
// bare title line "NAME(S)" gets the package and version as its footer.
// Throws std::runtime_error for a directive naming a program the table
// does not know.
std::string PrepareManPage(std::string_view source, const std::vector<ExitStatusRow>& rows,
                           std::string_view version);

// The Markdown table of every row (or of the rows of the given programs).
std::string MarkdownExitStatus(const std::vector<ExitStatusRow>& rows,
                               const std::vector<std::string>& programs = {});

// Markdown documents hold the table between the lines
//   <!-- exit-status begin[: PROGRAM ...] -->   and   <!-- exit-status end -->
// The text with every such section made from the table as it is now.
std::string RefreshMarkdownSections(std::string_view document,
                                    const std::vector<ExitStatusRow>& rows);

// The numbers named in a usage text's exit-status line: single numbers and
// both ends of a range "a-b" (or "a to b"); "128+N" gives 128.
struct NamedStatuses {
  std::vector<int> Single;
  std::vector<std::pair<int, int>> Ranges;
  bool Covers(int status) const;
};
NamedStatuses StatusesNamedIn(std::string_view line);

}  // namespace qz::docs
