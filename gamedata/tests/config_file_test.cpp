/*
 * Exercises the number parser, the upper-casing and the readers and writer of QZCONFIG.DAT, a text
 * of fourteen CR LF lines. A file test puts a file on its own TestPlatform, or lets the code
 * create one, then compares the settings or the exact bytes. A setting is known by its line
 * position alone, so the reader tests shift, shorten or spoil lines and check what the later
 * fields then hold. Failures of the run are thrown as RunEnd and caught by EndOf.
 */
#include "gamedata/config_file.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "gamedata/tests/test_support.h"
#include "testing/file_modes.h"
#include "testing/test_platform.h"

namespace qz {
namespace {

using testing_support::FullDisk;

// Runs f and hands back the RunEnd it throws, so the test can check its kind and code. When f
// returns normally the test is marked failed, and the Halt with 0xFFFF only fills the return
// value.
template <typename F>
RunEnd EndOf(F&& f) {
  try {
    f();
  } catch (const RunEnd& e) {
    return e;
  }
  ADD_FAILURE() << "the run did not end";
  return RunEnd{EndKind::Halt, 0xFFFF, {}, {}};
}

// Every line gets its CR LF, the last one too, so an empty string in the list is an empty line of
// the file.
std::string Dos(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += l + "\r\n";
  return s;
}

const std::string kDefaults = Dos({"D", "4", "ZZEXON", "ZZEXLIA", "30", "ZAVERUS", "32", "N", "N",
                                   "SYSOP", "UNKNOWN", "0", "TOPTENC.BUL", "TOPTENA.BUL"});

// ---- the number rule and upper-casing ----

TEST(ParseWholeNumber, AcceptsTheNumberRule) {
  // A $ starts a hexadecimal number, after the sign if there is one: -$10 is -16. Hexadecimal may
  // fill all 32 bits, so $FFFFFFFF comes out as -1, while decimal stops at 2147483647.
  struct Case {
    const char* text;
    int32_t want;
  } cases[] = {
      {"4", 4},
      {"0", 0},
      {"  -5", -5},
      {"+7", 7},
      {"$1F", 31},
      {"$ff", 255},
      {"-$10", -16},
      {"$FFFFFFFF", -1},
      {"2147483647", 2147483647},
      {"-2147483647", -2147483647},
      {"007", 7},
      {"   300", 300},
  };
  for (const auto& c : cases) {
    auto v = ParseWholeNumber(c.text);
    ASSERT_TRUE(v.has_value()) << '"' << c.text << '"';
    EXPECT_EQ(*v, c.want) << '"' << c.text << '"';
  }
}

TEST(ParseWholeNumber, RejectsEverythingElse) {
  // Nothing may follow the digits, neither a blank nor a CR, and a tab before them is refused
  // though blanks are not. The decimal limit holds for both signs: -2147483648 would fit an
  // int32_t and is still refused.
  const char* cases[] = {"",
                         "   ",
                         "-",
                         "+",
                         "$",
                         "-$",
                         "5 ",
                         "5x",
                         "x5",
                         "1 2",
                         "\t5",
                         "2147483648",
                         "-2147483648",
                         "$100000000",
                         "$G",
                         "+-5",
                         "4.0",
                         "5\r",
                         "99999999999999999999"};
  for (const char* c : cases) EXPECT_FALSE(ParseWholeNumber(c).has_value()) << '"' << c << '"';
}

TEST(UpperCaseText, ChangesOnlyTheLettersAToZ) {
  EXPECT_EQ(UpperCaseText("toptenc.bul"), "TOPTENC.BUL");
  EXPECT_EQ(UpperCaseText("c:\\bbs\\Top-10 z{a}`@"), "C:\\BBS\\TOP-10 Z{A}`@");
  EXPECT_EQ(UpperCaseText("\x84\x81 \xa4"), "\x84\x81 \xa4");  // code page 437 letters stay
}

// ---- the configuration program's reader and writer ----

TEST(ConfigWriter, CreatesTheDefaultsLineForLine) {
  TestPlatform tp;
  CreateDefaultConfig(tp.Get());
  EXPECT_EQ(tp.ReadFile("QZCONFIG.DAT"), kDefaults);
}

TEST(ConfigWriter, SaveThenLoadGivesTheSameSettings) {
  TestPlatform tp;
  GameConfig c;
  // Each value differs from its default, so a field that is not saved or not loaded shows up.
  c.VideoOutput = 'B';
  c.HoursBetweenCalls = -5;
  c.SysopHandle = "THE BOSS";
  c.ComplexName = "HIVE";
  c.MinutesPerPlayer = 32767;
  c.MapBaseName = "WORLD";
  c.CombatDelay = 300;
  c.FossilDriver = 'Y';
  c.MultiNode = 'Y';
  c.SysopRealName = "PAT";
  c.ReservedLine11 = "MY BBS";
  c.ReservedLine12 = "7";
  c.ColorTopTenPath = "C:\\BBS\\TOPC.BUL";
  c.AsciiTopTenPath = "NONE";
  SaveConfig(tp.Get(), c);
  // The bytes are checked as well as the round trip, because a writer and a reader that both
  // swapped the same two lines would still agree.
  EXPECT_EQ(tp.ReadFile("QZCONFIG.DAT"),
            Dos({"B", "-5", "THE BOSS", "HIVE", "32767", "WORLD", "300", "Y", "Y", "PAT", "MY BBS",
                 "7", "C:\\BBS\\TOPC.BUL", "NONE"}));
  GameConfig back = LoadConfig(tp.Get());
  EXPECT_EQ(back.VideoOutput, 'B');
  EXPECT_EQ(back.HoursBetweenCalls, -5);
  EXPECT_EQ(back.SysopHandle, "THE BOSS");
  EXPECT_EQ(back.ComplexName, "HIVE");
  EXPECT_EQ(back.MinutesPerPlayer, 32767);
  EXPECT_EQ(back.MapBaseName, "WORLD");
  EXPECT_EQ(back.CombatDelay, 300);
  EXPECT_EQ(back.FossilDriver, 'Y');
  EXPECT_EQ(back.MultiNode, 'Y');
  EXPECT_EQ(back.SysopRealName, "PAT");
  EXPECT_EQ(back.ReservedLine11, "MY BBS");
  EXPECT_EQ(back.ReservedLine12, "7");
  EXPECT_EQ(back.ColorTopTenPath, "C:\\BBS\\TOPC.BUL");
  EXPECT_EQ(back.AsciiTopTenPath, "NONE");
}

TEST(ConfigWriter, AMissingCharacterIsWrittenAsAnEmptyLineAndTextsAreCut) {
  TestPlatform tp;
  GameConfig c;
  c.VideoOutput = 0;
  c.SysopHandle = std::string(25, 'H');
  c.MapBaseName = "LONGMAPNAME";
  SaveConfig(tp.Get(), c);
  std::string want = kDefaults;
  // Taking out the D leaves its CR LF, which is the empty line written for a character of 0. The
  // 25 characters of the handle are cut to 20, the 11 of the map name to 8.
  want.replace(0, 1, "");
  want.replace(want.find("ZZEXON"), 6, std::string(20, 'H'));
  want.replace(want.find("ZAVERUS"), 7, "LONGMAPN");
  EXPECT_EQ(tp.ReadFile("QZCONFIG.DAT"), want);
  EXPECT_EQ(LoadConfig(tp.Get()).VideoOutput, 0);
}

#ifndef _WIN32  // mode bits: Windows has none
TEST(ConfigWriter, ReplacesTheFileKeepingItsPermissions) {
  TestPlatform tp;
  tp.WriteFile("QZCONFIG.DAT", Dos({"B", "9"}));
  ASSERT_TRUE(SetPermissions(tp.PathOf("QZCONFIG.DAT"), 0640));
  SaveConfig(tp.Get(), GameConfig{});
  EXPECT_EQ(tp.ReadFile("QZCONFIG.DAT"), kDefaults);
  ASSERT_TRUE(tp.Has("QZCONFIG.DAT"));
  EXPECT_EQ(PermissionsOf(tp.PathOf("QZCONFIG.DAT")), 0640u);
  EXPECT_FALSE(tp.Has("QZCONFIG.$$$"));
}
#endif

TEST(ConfigWriter, AFullDiskLeavesTheOldFileWholeAndEndsWithTheError) {
  TestPlatform tp;
  const std::string old = Dos({"B", "9", "OLD SYSOP"});
  tp.WriteFile("QZCONFIG.DAT", old);
  // The limit of 20 is less than the defaults take, so the save runs out of room partway. Platform
  // p shares everything with tp but the files, and tp still reads what really lies on the disk.
  // The old text has to survive to the byte, so it must not be overwritten in place.
  FullDisk disk(*tp.files, 20);
  Platform p{disk, tp.clock, tp.random, tp.screen, tp.keys};
  RunEnd e = EndOf([&] { SaveConfig(p, GameConfig{}); });
  EXPECT_EQ(e.Kind, EndKind::RunTimeError);
  EXPECT_EQ(e.Code, kErrDiskWrite);
  EXPECT_EQ(tp.ReadFile("QZCONFIG.DAT"), old);
  EXPECT_FALSE(tp.Has("QZCONFIG.$$$"));
}

TEST(ConfigReader, CreatesAMissingFileWithTheDefaults) {
  TestPlatform tp;
  GameConfig c = LoadConfig(tp.Get());
  EXPECT_EQ(tp.ReadFile("QZCONFIG.DAT"), kDefaults);
  EXPECT_EQ(c.VideoOutput, 'D');
  EXPECT_EQ(c.HoursBetweenCalls, 4);
  EXPECT_EQ(c.MapBaseName, "ZAVERUS");
  EXPECT_EQ(c.CombatDelay, 32);
  EXPECT_EQ(c.ReservedLine11, "UNKNOWN");
  EXPECT_EQ(c.AsciiTopTenPath, "TOPTENA.BUL");
}

TEST(ConfigReader, TenAndTwelveLineFilesTakeTheFallBacks) {
  const std::vector<std::string> ten = {"D", "4", "A", "B", "30", "MAP", "32", "N", "Y", "REAL"};
  {
    TestPlatform tp;
    tp.WriteFile("QZCONFIG.DAT", Dos(ten));
    GameConfig c = LoadConfig(tp.Get());
    EXPECT_EQ(c.SysopRealName, "REAL");
    EXPECT_EQ(c.MultiNode, 'Y');
    EXPECT_EQ(c.ReservedLine11, "UNKNOWN BBS");
    EXPECT_EQ(c.ReservedLine12, "0");
    EXPECT_EQ(c.ColorTopTenPath, "TOPTENC.BUL");
    EXPECT_EQ(c.AsciiTopTenPath, "TOPTENA.BUL");
    // Saving writes the fall-backs out, so the ten-line file grows to fourteen lines.
    SaveConfig(tp.Get(), c);
    EXPECT_EQ(tp.ReadFile("QZCONFIG.DAT"),
              Dos({"D", "4", "A", "B", "30", "MAP", "32", "N", "Y", "REAL", "UNKNOWN BBS", "0",
                   "TOPTENC.BUL", "TOPTENA.BUL"}));
  }
  {
    TestPlatform tp;
    auto twelve = ten;
    twelve.push_back("MY BBS");
    twelve.push_back("5");
    tp.WriteFile("QZCONFIG.DAT", Dos(twelve));
    GameConfig c = LoadConfig(tp.Get());
    EXPECT_EQ(c.ReservedLine11, "MY BBS");
    EXPECT_EQ(c.ReservedLine12, "5");
    EXPECT_EQ(c.ColorTopTenPath, "TOPTENC.BUL");
    EXPECT_EQ(c.AsciiTopTenPath, "TOPTENA.BUL");
  }
}

TEST(ConfigReader, ReadsNumbersTheWayTheRunTimeLibraryDoes) {
  TestPlatform tp;
  // Line 2 is empty: its number is the first word of line 3, and the rest of
  // line 3 goes with it, so every later value comes from one line further on.
  tp.WriteFile("QZCONFIG.DAT", Dos({"D", "", "12 hours", "COMPLEX", "HIVE", "  30 minutes", "MAP",
                                    "\t7", "Y", "N", "REAL"}));
  GameConfig c = LoadConfig(tp.Get());
  EXPECT_EQ(c.HoursBetweenCalls, 12);
  EXPECT_EQ(c.SysopHandle, "COMPLEX");
  EXPECT_EQ(c.ComplexName, "HIVE");
  EXPECT_EQ(c.MinutesPerPlayer, 30);
  EXPECT_EQ(c.MapBaseName, "MAP");
  EXPECT_EQ(c.CombatDelay, 7);  // a tab is passed over like a blank
  EXPECT_EQ(c.FossilDriver, 'Y');
  EXPECT_EQ(c.MultiNode, 'N');
  EXPECT_EQ(c.SysopRealName, "REAL");
  EXPECT_EQ(c.ReservedLine11, "UNKNOWN BBS");  // the file ended after its 11th line
}

TEST(ConfigReader, ANumberLinePastTheEndReadsZero) {
  TestPlatform tp;
  // Blank lines up to the end of the file hold no number: 0, not an error.
  tp.WriteFile("QZCONFIG.DAT", Dos({"D", "4", "H", "C", "", "  ", ""}));
  GameConfig c = LoadConfig(tp.Get());
  EXPECT_EQ(c.MinutesPerPlayer, 0);
  EXPECT_EQ(c.MapBaseName, "");
  EXPECT_EQ(c.CombatDelay, 0);
}

TEST(ConfigReader, NumberLinesKeepTheFirstWordAndItsLow16Bits) {
  TestPlatform tp;
  tp.WriteFile("QZCONFIG.DAT",
               Dos({"D", "4 hours", "H", "C", "   -30", "MAP", "65541", "N", "N", "REAL"}));
  // 65541 is 65536 + 5, so its low 16 bits give 5.
  GameConfig c = LoadConfig(tp.Get());
  EXPECT_EQ(c.HoursBetweenCalls, 4);
  EXPECT_EQ(c.SysopHandle, "H");
  EXPECT_EQ(c.MinutesPerPlayer, -30);
  EXPECT_EQ(c.MapBaseName, "MAP");
  EXPECT_EQ(c.CombatDelay, 5);
}

TEST(ConfigReader, LeadingZerosDoNotMakeANumberTooLong) {
  TestPlatform tp;
  tp.WriteFile("QZCONFIG.DAT",
               Dos({"D", std::string(256, '0'), "H", "C", "-" + std::string(300, '0') + "7", "MAP",
                    "$" + std::string(400, '0') + "1F", "N", "N", "REAL"}));
  GameConfig c = LoadConfig(tp.Get());
  EXPECT_EQ(c.HoursBetweenCalls, 0);
  EXPECT_EQ(c.MinutesPerPlayer, -7);
  EXPECT_EQ(c.CombatDelay, 31);
  // A run that is long for any other reason is still refused.
  tp.WriteFile("QZCONFIG.DAT", Dos({"D", "1" + std::string(300, '0'), "H"}));
  EXPECT_EQ(EndOf([&] { LoadConfig(tp.Get()); }).Code, kErrBadNumber);
}

TEST(ConfigReader, AMalformedNumberIsRunTimeError106) {
  TestPlatform tp;
  tp.WriteFile("QZCONFIG.DAT", Dos({"D", "4", "H", "C", "thirty", "MAP", "32", "N", "N", "REAL"}));
  RunEnd e = EndOf([&] { LoadConfig(tp.Get()); });
  EXPECT_EQ(e.Kind, EndKind::RunTimeError);
  EXPECT_EQ(e.Code, kErrBadNumber);
  EXPECT_EQ(e.Place.Segment >> 8, 16);  // QZCONFIG.DAT
}

TEST(ConfigReader, AShortFileReadsZerosAndEmptyTexts) {
  TestPlatform tp;
  tp.WriteFile("QZCONFIG.DAT", Dos({"B", "4", "H"}));
  GameConfig c = LoadConfig(tp.Get());
  EXPECT_EQ(c.VideoOutput, 'B');
  EXPECT_EQ(c.HoursBetweenCalls, 4);
  EXPECT_EQ(c.SysopHandle, "H");
  EXPECT_EQ(c.ComplexName, "");
  EXPECT_EQ(c.MinutesPerPlayer, 0);
  EXPECT_EQ(c.MapBaseName, "");
  EXPECT_EQ(c.CombatDelay, 0);
  EXPECT_EQ(c.FossilDriver, 0);
  EXPECT_EQ(c.MultiNode, 0);
  EXPECT_EQ(c.SysopRealName, "");
  EXPECT_EQ(c.ReservedLine11, "UNKNOWN BBS");
}

TEST(ConfigReader, CharacterLinesKeepTheFirstCharacterAndTextsAreCut) {
  TestPlatform tp;
  tp.WriteFile("QZCONFIG.DAT",
               Dos({"b and more", "4", std::string(25, 'S'), "C", "30", "VERYLONGMAP", "32", "",
                    "Yes", "REAL", std::string(90, 'r'), "0", std::string(35, 'c'), "lower.bul"}));
  GameConfig c = LoadConfig(tp.Get());
  EXPECT_EQ(c.VideoOutput, 'b');
  EXPECT_EQ(c.SysopHandle, std::string(20, 'S'));
  EXPECT_EQ(c.MapBaseName, "VERYLONG");
  EXPECT_EQ(c.FossilDriver, 0);
  EXPECT_EQ(c.MultiNode, 'Y');
  EXPECT_EQ(c.ReservedLine11, std::string(80, 'r'));
  EXPECT_EQ(c.ColorTopTenPath, std::string(30, 'c'));
  EXPECT_EQ(c.AsciiTopTenPath, "lower.bul");  // nothing is upper-cased here
}

// ---- the maintenance program's reading (its halts: maint/tests/checked_reads_test.cpp) ----

std::vector<std::string> GoodLines() {
  return {"D", "4", "ZZEXON", "ZZEXLIA", "30", "ZAVERUS",    "32",
          "N", "N", "SYSOP",  "UNKNOWN", "0",  "topten.bul", "c:\\bbs\\ascii.bul"};
}

TEST(MaintReading, StopsAtTheMissingFileOrTheFirstLineThatIsNotANumber) {
  {
    TestPlatform tp;
    const MaintConfigReading r = ReadMaintConfig(tp.Get());
    EXPECT_TRUE(r.Missing);
    EXPECT_FALSE(r.VideoRead);
  }
  struct Case {
    int line;  // 1-based
    int bad;   // the line reported
  } cases[] = {{2, 2}, {5, 5}, {7, 7}, {0, 0}};
  for (const auto& c : cases) {
    TestPlatform tp;
    std::vector<std::string> lines = {"B",       "4",  "ZZEXON",     "ZZEXLIA",  "30",
                                      "ZAVERUS", "32", "N",          "Y",        "SYSOP",
                                      "UNKNOWN", "0",  "topten.bul", "ascii.bul"};
    if (c.line) lines[c.line - 1] = "x";
    tp.WriteFile("QZCONFIG.DAT", Dos(lines));
    const MaintConfigReading r = ReadMaintConfig(tp.Get());
    EXPECT_FALSE(r.Missing);
    EXPECT_TRUE(r.VideoRead);
    EXPECT_FALSE(r.Config.DirectVideo);
    EXPECT_EQ(r.BadNumberLine, c.bad) << "line " << c.line;
    EXPECT_EQ(r.Config.MultiNode, c.bad == 0) << "line " << c.line;  // not read past a bad line
  }
}

TEST(WeatherReader, TakesLineSixOrNothing) {
  TestPlatform tp;
  EXPECT_FALSE(ReadMapBaseNameForWeather(tp.Get()).has_value());
  auto lines = GoodLines();
  lines[5] = "WASTELANDS";
  lines[1] = "not a number";  // not checked here
  tp.WriteFile("QZCONFIG.DAT", Dos(lines));
  EXPECT_EQ(ReadMapBaseNameForWeather(tp.Get()), std::optional<std::string>("WASTELAN"));
  tp.WriteFile("QZCONFIG.DAT", Dos({"D", "4"}));
  EXPECT_EQ(ReadMapBaseNameForWeather(tp.Get()), std::optional<std::string>(""));
}

}  // namespace
}  // namespace qz
