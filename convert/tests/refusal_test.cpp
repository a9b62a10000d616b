// The converter looks at BASES.QZ, USERFILE.QZ and FAME.QZ before it
// changes anything: a game it cannot convert is left byte for byte as it was.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <ostream>

#include "convert/convert_game.h"
#include "convert/testing/game996.h"
#include "testing/screen_block.h"

namespace qz {
namespace {

using namespace testing996;

// QZCONV's run as main makes it: the end, the status and the report line.
ProgramResult RunConverter(Platform& p) {
  ProgramResult r = RunQzconvProgram(p, {});
  // A refused game is an expected end, so only an end that counts as a program fault fails the
  // test here. The check is not fatal, and the caller still gets the result to compare.
  if (r.End) {
    EXPECT_FALSE(IsProgramFault(*r.End)) << "the run threw " << r.End->Detail;
  }
  return r;
}

// One damaged game and the way the run must end on it. RefusalTest runs once for each entry.
struct Refusal {
  const char* Name;
  std::function<void(TestPlatform&)> Setup;  // on top of a .996 game
  // Expected as the code of the end, as the exit status worked out from it and as the status the
  // program returns.
  uint16_t Code;
  std::string ReportLine;
  // Each is searched for with a line end behind it, so the text must reach the end of its row.
  std::vector<std::string> Shown;  // lines the screen must show
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the
// bytes of the struct.
void PrintTo(const Refusal& r, std::ostream* os) { *os << r.Name; }

// Built on the first call and kept, so each later call returns the same list. The sizes in the
// messages are whole files: 31 * 54 = 1674 and 31 * 55 = 1705 for the bases, 101 * 216 = 21816 and
// 101 * 211 = 21311 for the players.
const std::vector<Refusal>& Refusals() {
  static const std::vector<Refusal> cases{
      {"BasesOfAnotherSize",
       [](TestPlatform& tp) { tp.WriteFile("BASES.QZ", OldBasesFile().substr(0, 1000)); },
       100,
       "Runtime error 100 at 0103:0012.",
       {"BASES.QZ is 1000 bytes long; expected 1674 (.996) or 1705 (.997) bytes.",
        std::string(kNothingConverted)}},
      {"UserFileOneSlotShort",
       [](TestPlatform& tp) {
         // 100 of the 101 slots make 21600 bytes, a whole number of records: a test for
         // divisibility alone would let this file pass.
         tp.WriteFile("USERFILE.QZ", OldUserFile().substr(0, 100 * kOldPlayer));
       },
       100,
       "Runtime error 100 at 0F03:0064.",
       {"USERFILE.QZ is 21600 bytes long; expected 21816 (.996) or 21311 (.997) bytes."}},
      {"UserFileOneByteLong",
       [](TestPlatform& tp) { tp.WriteFile("USERFILE.QZ", OldUserFile() + "x"); },
       100,
       "Runtime error 100 at 0F03:0065.",
       {"USERFILE.QZ is 21817 bytes long; expected 21816 (.996) or 21311 (.997) bytes."}},
      {"FameMissing",
       [](TestPlatform& tp) { std::remove(tp.PathOf("FAME.QZ").c_str()); },
       2,
       "Runtime error 2 at 0401:0000.",
       {"FAME.QZ is missing; expected 972 (.996) or 1022 (.997) bytes.",
        std::string(kNothingConverted)}},
      {"UserFileMissingAndFameEmpty",
       [](TestPlatform& tp) {
         // With two bad files the code and the report line are those of USERFILE.QZ, while the
         // screen names both. An empty file counts as one of the wrong length, not as missing.
         std::remove(tp.PathOf("USERFILE.QZ").c_str());
         tp.WriteFile("FAME.QZ", "");
       },
       2,
       "Runtime error 2 at 0F01:0000.",
       {"USERFILE.QZ is missing; expected 21816 (.996) or 21311 (.997) bytes.",
        "FAME.QZ is 0 bytes long; expected 972 (.996) or 1022 (.997) bytes."}},
      {"HalfConvertedGameWithABadFile",
       [](TestPlatform& tp) {
         // BASES.QZ is already in the new layout, which is no reason to refuse; the one byte short
         // in FAME.QZ is.
         tp.WriteFile("BASES.QZ", ExpectedBasesFile());
         tp.WriteFile("FAME.QZ", OldFame().substr(0, 971));
       },
       100,
       "Runtime error 100 at 0403:0000.",
       {"FAME.QZ is 971 bytes long; expected 972 (.996) or 1022 (.997) bytes."}},
  };
  return cases;
}

class RefusalTest : public ::testing::TestWithParam<Refusal> {};

TEST_P(RefusalTest, ChangesNothingAndEndsWithTheRunTimeError) {
  const Refusal& c = GetParam();
  TestPlatform tp;
  WriteGame996(tp);
  c.Setup(tp);
  // Taken after Setup, so the comparison below is with the damaged game and not with the one
  // WriteGame996 wrote.
  const auto before = Snapshot(tp);

  const ProgramResult run = RunConverter(tp.Get());
  const auto& end = run.End;

  // Must be fatal, since the checks that follow dereference end.
  ASSERT_TRUE(end.has_value()) << "the run completed";
  EXPECT_EQ(end->Kind, EndKind::RunTimeError);
  EXPECT_EQ(end->Code, c.Code);
  EXPECT_EQ(ExitStatusOf(*end), c.Code);
  EXPECT_EQ(run.Status, c.Code);
  EXPECT_EQ(RunTimeErrorReportLine(*end), c.ReportLine);
  EXPECT_EQ(run.ReportLine, c.ReportLine);
  EXPECT_EQ(Snapshot(tp), before);  // NUKEM.QZ and SHIP.QZ included
  const std::string screen = ScreenBlock(tp.screen);
  for (const std::string& line : c.Shown)
    EXPECT_NE(screen.find(line + "\n"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("Conversion Completed"), std::string::npos);
  // Neither a progress line nor the closing line may appear: the refusal comes before the first
  // step.
  EXPECT_EQ(screen.find("Converting..."), std::string::npos);
}

// The names become part of the test names, so they must be unique and hold no blanks or
// punctuation.
INSTANTIATE_TEST_SUITE_P(Games, RefusalTest, ::testing::ValuesIn(Refusals()),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(SecondRun, FindsNothingToConvertChangesNothingAndSucceeds) {
  TestPlatform tp;
  WriteGame996(tp);
  // Used up by the first run as Nukem's X, Y and Level; they return below as bytes 1 to 3 of
  // NUKEM.QZ, behind State 4.
  tp.random.Push({5, 6, 3});
  ConvertGame(tp.Get());
  const auto converted = Snapshot(tp);
  tp.screen.ClrScr();
  // Differs from the first draw, so a second placing would show both in NUKEM.QZ and in the count
  // of values left.
  tp.random.Push({9, 9, 1});
  const auto end = RunConverter(tp.Get()).End;
  EXPECT_FALSE(end.has_value()) << "ended with " << end->Code;
  EXPECT_EQ(Snapshot(tp), converted);
  EXPECT_EQ(converted.at("NUKEM.QZ").substr(0, 4), std::string("\x04\x05\x06\x03", 4));
  EXPECT_EQ(tp.random.Remaining(), 3u);  // no draw was made
  const std::string screen = ScreenBlock(tp.screen);
  for (std::string_view line : {kNothingToConvert, kNothingChanged})
    EXPECT_NE(screen.find(std::string(line) + "\n"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("Converting..."), std::string::npos);
}

TEST(RefusalReport, StandardErrorNamesTheFileAndWhatIsWrongWithIt) {
  TestPlatform tp;
  WriteGame996(tp);
  std::remove(tp.PathOf("FAME.QZ").c_str());
  const auto end = RunConverter(tp.Get()).End;
  ASSERT_TRUE(end.has_value());
  // The same finding as on the screen, but in one line that also carries the program's name, the
  // code and the place.
  EXPECT_EQ(RunTimeErrorStandardErrorLine("QZCONV", *end),
            "QZCONV: FAME.QZ: cannot convert: is missing; expected 972 (.996) or 1022 (.997) bytes "
            "(run-time error 2 at 0401:0000)");
}

}  // namespace
}  // namespace qz
