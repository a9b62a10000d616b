// The daily check of the data file sizes: it reports every file that does
// not fit its layout, skips missing ones, and changes nothing.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <ostream>

#include <map>
#include <optional>
#include <string>

#include "maint/world_steps.h"
#include "testing/maint_fixture.h"
#include "testing/param_name.h"

namespace qz {
namespace {

using testing_maint::MaintFixture;

class IntegrityTest : public MaintFixture {
 protected:
  void SetUp() override {
    WriteGame();
    PrepareRun();
  }
  // Missing files are left out of the map instead of being read as empty, so comparing two
  // snapshots also notices a file that was created or removed. The news log has no layout entry
  // and is added by hand.
  std::map<std::string, std::string> DataFiles() const {
    std::map<std::string, std::string> files;
    for (const auto& l : DataFileLayouts())
      if (tp.Has(std::string(l.Name)))
        files[std::string(l.Name)] = tp.ReadFile(std::string(l.Name));
    files["FRONTIER.QZ"] = tp.ReadFile("FRONTIER.QZ");
    return files;
  }
  // The step window's rows (columns 9 to 75), trimmed.
  std::vector<std::string> WindowRows() const {
    std::vector<std::string> rows;
    for (int y = 11; y <= 21; ++y) {
      std::string r = tp.screen.RowText(y, 9, 75);
      // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole row is
      // erased as it should be.
      r.erase(r.find_last_not_of(' ') + 1);
      rows.push_back(r);
    }
    return rows;
  }
  size_t StatusLines() const {
    size_t n = 0;
    // Searching backwards from position 0 can match only at the start of the row, so this counts
    // the rows that begin with the status mark.
    for (const auto& r : WindowRows()) n += r.rfind("\xAF ", 0) == 0;
    return n;
  }
};

TEST_F(IntegrityTest, ACorrectGameReportsNothingAndChangesNothing) {
  const auto before = DataFiles();
  // The + 1 is the news log. This makes sure that no data file is absent, since a skipped file
  // would also report nothing.
  ASSERT_EQ(before.size(), DataFileLayouts().size() + 1);
  CheckDataFileSizes(*run);
  EXPECT_EQ(DataFiles(), before);
  EXPECT_EQ(StatusLines(), 0u);
  std::vector<std::string> rows = WindowRows();
  EXPECT_EQ(rows[0], "  [\xFB] Checking The Data Files");
}

struct SizeCase {
  const char* file;
  size_t length;
  const char* line;
};
void PrintTo(const SizeCase& c, std::ostream* os) {
  *os << c.file << " of " << c.length << " bytes";
}

class MisfitFile : public IntegrityTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(MisfitFile, IsReportedBelowTheStepLine) {
  const SizeCase& c = GetParam();
  std::string bytes = tp.ReadFile(c.file);
  bytes.resize(c.length, '\0');
  tp.WriteFile(c.file, bytes);
  // The snapshot is taken after the damage: the check must leave a misfit as it found it and not
  // mend its length.
  const auto before = DataFiles();

  CheckDataFileSizes(*run);

  EXPECT_EQ(DataFiles(), before);
  std::vector<std::string> rows = WindowRows();
  EXPECT_EQ(rows[0], "  [\xFB] Checking The Data Files");
  EXPECT_EQ(rows[1], std::string("\xAF ") + c.line);
  EXPECT_EQ(StatusLines(), 1u);
}

// The lengths miss in both directions. USERFILE.QZ is short by one whole record of 211 bytes, so a
// test for a multiple of the record size would miss it. SHIP.QZ and FAME.QZ are one byte too long,
// and EMAIL2.QZ is present but empty, which is reported while a missing file is not.
INSTANTIATE_TEST_SUITE_P(
    Sizes, MisfitFile,
    ::testing::Values(SizeCase{"BASES.QZ", 1674, "BASES.QZ is 1674 bytes; its layout needs 1705."},
                      SizeCase{"SHIP.QZ", 11, "SHIP.QZ is 11 bytes; its layout needs 10."},
                      SizeCase{"USERFILE.QZ", 211 * 100,
                               "USERFILE.QZ is 21100 bytes; its layout needs 21311."},
                      SizeCase{"EMAIL2.QZ", 0, "EMAIL2.QZ is 0 bytes; its layout needs 82620."},
                      SizeCase{"FAME.QZ", 1023, "FAME.QZ is 1023 bytes; its layout needs 1022."}),
    PrintedName());

TEST_F(IntegrityTest, ReportsEveryMisfitInTableOrder) {
  // TEAMS.QZ is damaged first but reported second, so the order comes from the layout table and
  // not from when the files were written.
  tp.WriteFile("TEAMS.QZ", std::string(54, '\0'));
  tp.WriteFile("NUKEM.QZ", std::string(81, '\0'));
  CheckDataFileSizes(*run);
  std::vector<std::string> rows = WindowRows();
  EXPECT_EQ(rows[1], "\xAF NUKEM.QZ is 81 bytes; its layout needs 80.");
  EXPECT_EQ(rows[2], "\xAF TEAMS.QZ is 54 bytes; its layout needs 583.");
  EXPECT_EQ(StatusLines(), 2u);
}

TEST_F(IntegrityTest, MissingFilesAreSkipped) {
  for (const auto& l : DataFileLayouts())
    if (l.Name != "USERFILE.QZ") tp.files->Remove(l.Name);
  CheckDataFileSizes(*run);
  EXPECT_EQ(StatusLines(), 0u);
  for (const auto& l : DataFileLayouts()) {
    if (l.Name != "USERFILE.QZ") {
      // Opening a file in order to measure it must not create it.
      EXPECT_FALSE(tp.Has(std::string(l.Name))) << l.Name;
    }
  }
  EXPECT_EQ(tp.ReadFile("FRONTIER.QZ"), "");
}

TEST_F(IntegrityTest, AReadOnlyFileIsCheckedWithoutError) {
  // The wrong length gives the check something to say, so its line proves that the read-only file
  // was really measured.
  tp.WriteFile("BASES.QZ", std::string(1674, '\0'));
  ASSERT_EQ(chmod(tp.PathOf("BASES.QZ").c_str(), 0444), 0);
  tp.OpenDirectoryToEveryone();
  const auto before = DataFiles();
#ifndef _WIN32  // Windows has no owners to give away; the tests run as an ordinary user there
  // Every other file stays writable for that user, as for the sysop.
  if (geteuid() == 0) {
    // Ownership goes to the unprivileged id 65534 for BASES.QZ as well, but its mode of 0444 still
    // denies writing to its owner.
    for (const auto& [name, bytes] : before) {
      ASSERT_EQ(chown(tp.PathOf(name).c_str(), 65534, 65534), 0) << name;
    }
  }
#endif
  // Root may write a read-only file: the check runs in a child as an ordinary
  // user, which hands the status line it showed back in a Halt 0.
  std::optional<RunEnd> end = EndInChild([&] {
    // Privileges are dropped before the check and inside the child, so the parent keeps its own
    // rights for the comparison at the end.
    BecomeOrdinaryUser();
    CheckDataFileSizes(*run);
    RunEnd shown;
    shown.Kind = EndKind::Halt;
    shown.Code = 0;
    // What the child draws on its screen stays in the child's memory, so the line travels back in
    // the Detail of the RunEnd it throws.
    shown.Detail = WindowRows()[1];
    throw shown;
  });
  ASSERT_TRUE(end) << "the check did not run to its end";
  EXPECT_EQ(end->Kind, EndKind::Halt) << "ended with code " << end->Code;
  EXPECT_EQ(end->Code, 0);
  EXPECT_EQ(end->Detail, "\xAF BASES.QZ is 1674 bytes; its layout needs 1705.");
  EXPECT_EQ(DataFiles(), before);
}

}  // namespace
}  // namespace qz
