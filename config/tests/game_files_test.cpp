// The data files a save creates: their bytes, the armed reset, the sysop's
// password, the screen lines, a failure half-way, and the closing check.

#include <map>

#include "config/tests/config_test_support.h"
#include "console/toolkit.h"
#include "testing/fault_injection.h"
#include "testing/file_modes.h"

namespace qz {
namespace {

using namespace testsupport;

// ---- Expected new-game images, built from the record layouts by hand.

void PutString(std::string& img, size_t at, std::string_view text) {
  // The length goes into one byte at the given offset and the characters follow, so "SYSOP" at 21
  // puts 5 at 21 and the letters at 22 to 26. Bytes after the text keep what they held, and the
  // caller must leave enough room.
  img[at] = static_cast<char>(text.size());
  for (size_t i = 0; i < text.size(); ++i) img[at + 1 + i] = text[i];
}
// Low byte first, whatever the byte order of the host: 1000 is 0x03E8 and becomes E8 03.
void PutI16(std::string& img, size_t at, int v) {
  img[at] = static_cast<char>(v & 0xFF);
  img[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
// Same order as PutI16 over four bytes, so 1000 becomes E8 03 00 00.
void PutI32(std::string& img, size_t at, int32_t v) {
  for (int i = 0; i < 4; ++i) img[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A player slot that nobody uses is not all zero. Records 0 and 2 to 100 of USERFILE.QZ are
// expected to be exactly this, and SysopPlayer starts from it too.
std::string FreePlayer() {
  std::string r(211, '\0');
  r[66] = 1;
  // Takes bytes 67 and 68, so the single byte at 69 is a separate value.
  PutI16(r, 67, 1000);
  r[69] = 1;
  r[164] = 10;
  return r;
}

// Changes a free record into the sysop's, so the bytes set by FreePlayer and not touched here stay
// as they are. The text must be given as it is stored, in capitals and already cut to length,
// because nothing is converted here.
std::string SysopPlayer(std::string_view handle, std::string_view realName,
                        std::string_view password) {
  std::string r = FreePlayer();
  // The offsets limit the text: a handle has 20 characters before the real name's length byte at
  // 21, and a real name has 30 before the password's at 52. A longer one would be partly
  // overwritten by the next call.
  PutString(r, 0, handle);
  PutString(r, 21, realName);
  PutString(r, 52, password);
  PutI32(r, 76, 1000);
  PutI32(r, 80, 1);
  PutString(r, 87, "Savian");
  r[111] = 20;
  r[112] = 19;
  PutI16(r, 113, 20);
  PutI16(r, 115, 20);
  r[143] = 1;
  r[144] = 1;
  r[145] = 6;
  r[153] = 8;
  return r;
}

// Builds the whole expected set in memory, keyed by file name, without calling the code under
// test, so a wrong record size or default there shows up as a difference. Each of the three Nukem
// numbers must fit in one byte. SHIP.QZ has no entry, as a save does not create it.
std::map<std::string, std::string> NewGameFiles(int nx, int ny, int nlevel, std::string_view handle,
                                                std::string_view realName,
                                                std::string_view password, bool reset) {
  std::map<std::string, std::string> f;
  f["MESSAGES.QZ"] = std::string(51 * 1705, '\0');
  // 51 records of 108 bytes; only record 0 has a byte set, at offset 104.
  std::string email1(51 * 108, '\0');
  email1[104] = 1;
  f["EMAIL1.QZ"] = email1;
  f["EMAIL2.QZ"] = std::string(51 * 1620, '\0');
  // Without a reset the file still has to exist, but with no bytes in it.
  f["FRONTIER.QZ"] = reset ? "\r\n[[ This Game of Krathmor has been Reset ]]\r\n\r\n" : "";
  std::string nukem(80, '\0');
  nukem[0] = 4;
  nukem[1] = static_cast<char>(nx);
  nukem[2] = static_cast<char>(ny);
  nukem[3] = static_cast<char>(nlevel);
  f["NUKEM.QZ"] = nukem;
  std::string items(13, '\0');
  // Record 0 stays all zero, while records 1 to 300 begin with the character '0' (0x30), not a
  // zero byte. The total is 301 * 13 = 3913 bytes. The zeros are appended as a counted string
  // because a literal would end at its first zero byte.
  for (int i = 0; i < 300; ++i) items += std::string("0") + std::string(12, '\0');
  f["ITEMS.QZ"] = items;
  f["FAME.QZ"] = std::string(1022, '\0');
  std::string inform(101 * 165, '\0');
  // Every record from 0 to 100 has the mark at its own offset 42, so the second one is at 165 + 42
  // = 207.
  for (int i = 0; i <= 100; ++i) inform[static_cast<size_t>(i) * 165 + 42] = 1;
  f["INFORM.QZ"] = inform;
  std::string prison(10 * 24, '\0');
  for (int i = 1; i <= 9; ++i)
    prison[static_cast<size_t>(i) * 24 + 21] = static_cast<char>('A' + i - 1);
  f["PRISON.QZ"] = prison;
  f["BASES.QZ"] = std::string(31 * 55, '\0');
  f["TEAMS.QZ"] = std::string(11 * 53, '\0');
  f["KRATHMOR.QZ"] = std::string(1, '\1') + std::string(62, '\0');
  // Record 0 is a free slot and the sysop is record 1, which starts at byte 211. With 2 to 100 the
  // file has 101 * 211 = 21311 bytes.
  std::string users = FreePlayer() + SysopPlayer(handle, realName, password);
  for (int i = 2; i <= 100; ++i) users += FreePlayer();
  f["USERFILE.QZ"] = users;
  return f;
}

// In the order in which the save handles the files, which is also the order of their lines on the
// screen. The write failure test depends on it when it expects NUKEM.QZ new and FAME.QZ old.
const char* const kAllFiles[] = {
    "MESSAGES.QZ", "EMAIL1.QZ", "EMAIL2.QZ", "FRONTIER.QZ", "NUKEM.QZ",    "ITEMS.QZ",   "FAME.QZ",
    "INFORM.QZ",   "PRISON.QZ", "BASES.QZ",  "TEAMS.QZ",    "KRATHMOR.QZ", "USERFILE.QZ"};

#ifndef _WIN32
// The umask of the process, which a new file's mode is made under.
unsigned CurrentUmask() { return CreationMask(); }

unsigned ModeOf(const TestPlatform& tp, const std::string& name) {
  return PermissionsOf(tp.PathOf(name));
}
#endif

class GameFilesTest : public ConfigRunFixture {
 protected:
  // Every data file of an old game, with content a new game never writes.
  void PlantOldGame() {
    // The content contains the file's own name, so a file that was rewritten, emptied or swapped
    // with another is noticed.
    for (const char* name : kAllFiles) tp.WriteFile(name, std::string("old ") + name);
    tp.WriteFile("SHIP.QZ", std::string(10, '\x07'));
  }
  // The text window of the save step, as the editor leaves it.
  void OpenSaveWindow() {
    Screen& s = tp.screen;
    // The full window comes first so that ClrScr clears all of the screen and not just a part left
    // from earlier. The last Window call makes later output relative to column 9, row 4, in an
    // area 67 columns wide and 18 rows high.
    s.Window(1, 1, 80, 25);
    s.TextBackground(kBlue);
    s.ClrScr();
    DrawFramedWindow(s, 8, 3, 76, 23, "LM", "BL");
    s.Window(9, 4, 75, 21);
    s.GotoXY(1, 1);
  }
  // Skips the menu and the closing check, so the window still shows the file lines when the call
  // returns. Settings come from run.Config, which a test may change beforehand.
  std::optional<RunEnd> CreateDirectly(bool armed, std::string_view keys) {
    tp.keys.Push(keys);
    // Has to follow the Push and come before any screen is flushed: a snapshot's key count is this
    // total minus the keys remaining, and that unsigned subtraction would wrap if the total were
    // too small.
    sink.SetTotal(tp.keys.Remaining());
    OpenSaveWindow();
    try {
      CreateGameFiles(tp.Get(), armed, run.Config);
    } catch (const RunEnd& end) {
      return end;
    }
    return std::nullopt;
  }
  // Window row r of the save window is screen row 3 + r, from column 9.
  std::string WindowLine(int r) const { return Text(3 + r, 9, 75); }
  // A file's line: label, spinner brackets with the last step's character,
  // a blank and the name.
  static std::string FileLine(std::string_view label, std::string_view spin,
                              std::string_view name) {
    // With a label of 31 characters and two blanks, the bracket is at offset 33 and the spinner at
    // 34; the colour checks rely on these positions.
    return std::string(label) + "  [" + std::string(spin) + "] " + std::string(name);
  }
  static std::string Pad(std::string_view text) {
    std::string s(text);
    // 67 is the width of columns 9 to 75, so comparing with a padded text also proves that the
    // rest of the row is blank. A longer text would be cut.
    s.resize(67, ' ');
    return s;
  }
};

// ---------------------------------------------------------------- whole runs

TEST_F(GameFilesTest, FirstSaveInAnEmptyDirectoryCreatesEveryFileExactly) {
  // A game directory shared by the board's group: the players' file is for
  // the owner and the group, never for others.
  const unsigned oldUmask = SetCreationMask(002);
  tp.random.Push({5, 17, 3});  // Nukem: X 5, Y 17, level 3
  // Row 3 takes the handle, then the menu is left, the save is confirmed with Y and the password
  // is typed twice. Handle and password are typed in small letters to show that both are stored in
  // capitals.
  const std::string keys = GoToRow(3) + "\rcaptain zed\r" + Keys(kEsc) + "\rY" + "secret\rsecret\r";
  auto end = RunProgram(keys);
  ASSERT_FALSE(end.has_value()) << static_cast<int>(end->Kind);

  const auto expected = NewGameFiles(5, 17, 3, "CAPTAIN ZED", "SYSOP", "SECRET", false);
  for (const auto& [name, bytes] : expected) {
    const std::string got = tp.ReadFile(name);
    // The size is compared separately to give numbers when it is wrong. The contents are compared
    // inside EXPECT_TRUE so that a failure prints the name and not up to 86955 bytes of binary
    // data.
    EXPECT_EQ(got.size(), bytes.size()) << name;
    EXPECT_TRUE(got == bytes) << name << " differs from the new-game image";
  }
  EXPECT_FALSE(tp.Has("SHIP.QZ"));  // the maintenance program makes it
  EXPECT_FALSE(tp.Has("USERFILE.$$$"));
#ifndef _WIN32  // mode bits: Windows has none
  // Under mask 002 an ordinary new file gets 0666 less 0002, which is 0664. The players' file must
  // also lose the read bit for others, giving 0660.
  EXPECT_EQ(ModeOf(tp, "USERFILE.QZ"), 0660u);
  EXPECT_EQ(ModeOf(tp, "TEAMS.QZ"), 0664u);
#endif
  // The mask belongs to the whole process, so it would otherwise carry over to tests that run
  // later.
  SetCreationMask(oldUmask);
  // Nukem drew from the ranges 1..24, 1..29, 1..4, seeded from the clock.
  EXPECT_EQ(tp.random.Requests(), (std::vector<uint16_t>{24, 29, 4}));
  EXPECT_GE(tp.random.SeedCount(), 1u);

  // The closing report: every game file is missing here.
  EXPECT_EQ(Line(1), "");
  EXPECT_EQ(Line(2), "Checking for required files for Krathmor II:");
  EXPECT_EQ(Line(3), "");
  // Warnings start on row 4 with one row for each missing file. PRISON.MAP is the twelfth, so it
  // is on row 15, and ZAVERUS.MP5 is the seventeenth, on row 20.
  EXPECT_EQ(Line(4), "WARNING: The Monster File [MONSTER.DAT] must be in this directory!");
  EXPECT_EQ(Line(15), "WARNING: The Prison Map File [PRISON.MAP] must be in this directory!");
  EXPECT_EQ(Line(20), "WARNING: The Map for Level 5 [ZAVERUS.MP5] must be in this directory!");
  EXPECT_EQ(AttrAt(1, 4), Attr(kLightRed, kBlack));
  EXPECT_EQ(Line(21), "");
  EXPECT_EQ(Line(22), "Configuration complete.");
  EXPECT_EQ(AttrAt(1, 22), Attr(kYellow, kBlack));
  EXPECT_TRUE(tp.screen.CursorVisible());
}

TEST_F(GameFilesTest, ArmedResetOverAnOldGameRecreatesEverything) {
  PlantOldGame();
  // Readable by others on purpose: the new file is expected to keep the owner and group bits and
  // drop the last one, so 0644 becomes 0640.
  SetPermissions(tp.PathOf("USERFILE.QZ"), 0644);
  // The highest value of each Nukem range, where the first test uses values from inside them.
  tp.random.Push({24, 29, 4});
  // Row 10 arms the reset. The two passwords differ only in case and must count as equal, and a
  // small y must confirm as well as a capital one.
  const std::string keys = GoToRow(10) + "\r" + Keys(kEsc) + "\ry" + "Pass\rpass\r";
  auto end = RunProgram(keys);
  ASSERT_FALSE(end.has_value());

  // A reset removes this file and does not make a new one, unlike the thirteen in the expected
  // set.
  EXPECT_FALSE(tp.Has("SHIP.QZ"));
  const auto expected = NewGameFiles(24, 29, 4, "ZZEXON", "SYSOP", "PASS", true);
  for (const auto& [name, bytes] : expected) EXPECT_TRUE(tp.ReadFile(name) == bytes) << name;
  EXPECT_EQ(tp.ReadFile("FRONTIER.QZ"), "\r\n[[ This Game of Krathmor has been Reset ]]\r\n\r\n");
  // Passwords in the clear: the old file's mode, less what it gave others.
#ifndef _WIN32  // mode bits: Windows has none
  EXPECT_EQ(ModeOf(tp, "USERFILE.QZ"), 0640u);
#endif
}

TEST_F(GameFilesTest, CtrlCEndsTheRunAtTheMenuAPromptOrThePasswordLeavingWholeFiles) {
  // At the menu and inside a prompt: nothing saved.
  for (const std::string& keys : {std::string("\x03"), GoToRow(3) + "\rNEW\x03"}) {
    TestPlatform fresh;
    const std::string settings =
        "B\r\n4\r\nZZEXON\r\nZZEXLIA\r\n30\r\nZAVERUS\r\n32\r\nN\r\nY\r\nSYSOP\r\n"
        "UNKNOWN\r\n0\r\nTOPTENC.BUL\r\nTOPTENA.BUL\r\n";
    fresh.WriteFile("QZCONFIG.DAT", settings);
    fresh.keys.Push(keys);
    ConfigRun r;
    std::optional<RunEnd> end;
    try {
      RunConfigEditor(fresh.Get(), r);
    } catch (const RunEnd& e) {
      end = e;
    }
    ASSERT_TRUE(end.has_value());
    EXPECT_EQ(end->Kind, EndKind::Signalled);
    EXPECT_EQ(ExitStatusOf(*end), 130);
    EXPECT_EQ(RunEndReportLine(*end, r.Stage), "QZCONFIG: stopped by signal 2; nothing was saved.");
    EXPECT_EQ(fresh.ReadFile("QZCONFIG.DAT"), settings);
    EXPECT_FALSE(fresh.Has("USERFILE.QZ"));
  }

  // At the sysop's password, in the middle of the save: the settings and
  // the game are as they were (here: the defaults made at the start, and no
  // data file at all), and no temporary file is left.
  const std::string defaults = [] {
    TestPlatform d;
    CreateDefaultConfig(d.Get());
    return d.ReadFile("QZCONFIG.DAT");
  }();
  auto end = RunProgram(GoToRow(3) + "\rNEWNAME\r" + Keys(kEsc) + "\rY" + "sec\x03");
  ASSERT_TRUE(end.has_value());
  EXPECT_EQ(end->Kind, EndKind::Signalled);
  EXPECT_EQ(RunEndReportLine(*end, run.Stage),
            "QZCONFIG: stopped by signal 2; nothing was saved: QZCONFIG.DAT and the data files "
            "are as they were.");
  EXPECT_EQ(tp.Contents(), (std::map<std::string, std::string>{{"QZCONFIG.DAT", defaults}}));
}

TEST_F(GameFilesTest, NotArmedWithEveryFilePresentTouchesNothing) {
  PlantOldGame();
  // No password is supplied. If the program asked for one, the keys would run out and the run
  // would end early, so the next check also proves that there was no prompt.
  auto end = RunProgram(Keys(kEsc) + "\rY");
  ASSERT_FALSE(end.has_value());
  for (const char* name : kAllFiles) EXPECT_EQ(tp.ReadFile(name), std::string("old ") + name);
  EXPECT_EQ(tp.ReadFile("SHIP.QZ"), std::string(10, '\x07'));
}

TEST_F(GameFilesTest, AllRequiredFilesPresentGivesTheConfirmation) {
  PlantOldGame();
  for (const char* name :
       {"MONSTER.DAT", "DESC.DAT", "BADNAME.DAT", "CLOGON.TXT", "ALOGON.TXT", "DEATH.TXT",
        "DISEASES.TXT", "INVNTORY.TXT", "MENUSC.TXT", "MENUSA.TXT", "USERDOCS.TXT", "PRISON.MAP",
        "ZAVERUS.MP1", "ZAVERUS.MP2", "ZAVERUS.MP4", "ZAVERUS.MP5"})
    tp.WriteFile(name, "x");
  // Only level 3 is missing: one warning, no confirmation.
  RunProgram(Keys(kEsc) + "\rN");
  // One warning takes row 4, and the blank row and the final message move up behind it. With
  // nothing missing, row 4 is blank and the confirmation is on row 5.
  EXPECT_EQ(Line(4), "WARNING: The Map for Level 3 [ZAVERUS.MP3] must be in this directory!");
  EXPECT_EQ(Line(5), "");
  EXPECT_EQ(Line(6), "Configuration complete.");

  tp.WriteFile("ZAVERUS.MP3", "x");
  // The second run uses the same directory and platform, so the one file added since is the only
  // difference in what the check finds.
  RunProgram(Keys(kEsc) + "\rN");
  EXPECT_EQ(Line(1), "");
  EXPECT_EQ(Line(2), "Checking for required files for Krathmor II:");
  EXPECT_EQ(Line(3), "");
  EXPECT_EQ(Line(4), "");
  EXPECT_EQ(Line(5), "All Files Seem to be in the proper place!!");
  EXPECT_EQ(AttrAt(1, 5), Attr(kWhite, kBlack));
  EXPECT_EQ(Line(6), "");
  EXPECT_EQ(Line(7), "Configuration complete.");
}

TEST_F(GameFilesTest, KeyboardEndingAtThePasswordLeavesNoUserFile) {
  auto end = RunProgram(Keys(kEsc) + "\rY" + "half");
  ASSERT_TRUE(end.has_value());
  EXPECT_EQ(end->Kind, EndKind::InputEnded);
  EXPECT_EQ(run.Stage, ConfigStage::CreatingFiles);
  EXPECT_FALSE(tp.Has("USERFILE.QZ"));
  EXPECT_FALSE(tp.Has("USERFILE.$$$"));
  EXPECT_FALSE(tp.Has("KRATHMOR.QZ"));  // nor any file made before it
  EXPECT_NE(RunEndReportLine(*end, run.Stage).find("nothing was saved"), std::string::npos);
}

// The disk fills up in the save's commit: before its commit point (the
// journal's write) the old game stays whole and nothing is left; after it
// (a new file's write) the journal stays, and the next program's settling
// finishes the new game whole.
TEST_F(GameFilesTest, ADiskFullInTheCommitLeavesTheOldGameOrAJournalThatFinishesIt) {
  const std::string keys = GoToRow(10) + "\r" + Keys(kEsc) + "\rY" + "pw\rpw\r";
  // A dry run counts the operations: the journal's write, the new ITEMS.QZ's.
  uint64_t journalWrite = 0, itemsWrite = 0;
  std::map<std::string, std::string> newGame;
  {
    TestPlatform dry;
    FaultyFiles counting(*dry.files);
    TransactionFiles tx(counting);
    Platform p{tx, dry.clock, dry.random, dry.screen, dry.keys};
    for (const char* name : kAllFiles) dry.WriteFile(name, std::string("old ") + name);
    dry.WriteFile("SHIP.QZ", std::string(10, '\x07'));
    CreateDefaultConfig(dry.Get());
    dry.keys.Push(keys);
    ConfigRun dryRun;
    dryRun.Tx = &tx;
    RunConfigEditor(p, dryRun);
    const auto& log = counting.Log();
    for (size_t i = 0; i < log.size(); ++i) {
      if (log[i].Kind != FileOp::Write) continue;
      if (log[i].Name == "QZTRANS.JNL" && !journalWrite) journalWrite = i + 1;
      if (log[i].Name == "ITEMS.$$$" && !itemsWrite) itemsWrite = i + 1;
    }
    newGame = dry.Contents();
  }
  ASSERT_NE(journalWrite, 0u);
  ASSERT_GT(itemsWrite, journalWrite);

  for (const uint64_t failing : {journalWrite, itemsWrite}) {
    SCOPED_TRACE(failing == journalWrite ? "the journal" : "ITEMS.QZ");
    TestPlatform t;
    for (const char* name : kAllFiles) t.WriteFile(name, std::string("old ") + name);
    t.WriteFile("SHIP.QZ", std::string(10, '\x07'));
    CreateDefaultConfig(t.Get());
    const auto old = t.Contents();
    FaultyFiles faulty(*t.files);
    faulty.FailAt(failing, FailureKind::NoSpace);
    TransactionFiles tx(faulty);
    Platform p{tx, t.clock, t.random, t.screen, t.keys};
    t.keys.Push(keys);
    ConfigRun r;
    r.Tx = &tx;
    std::optional<RunEnd> end;
    try {
      RunConfigEditor(p, r);
    } catch (const RunEnd& e) {
      end = e;
    }
    ASSERT_TRUE(end.has_value());
    ASSERT_EQ(end->Kind, EndKind::RunTimeError);
    EXPECT_EQ(ExitStatusOf(*end), 101);
    if (failing == journalWrite) {
      // The journal (file code 0, operation 4), record 0.
      EXPECT_EQ(RunEndReportLine(*end, r.Stage), "Runtime error 101 at 0004:0000.");
      auto now = t.Contents();
      now.erase("SNAPSHOTS");  // the reset's snapshot of the old game, taken before it
      EXPECT_EQ(now, old);
    } else {
      // The temporary ITEMS.$$$ (file code 40, operation 4), written whole.
      EXPECT_EQ(RunEndReportLine(*end, r.Stage), "Runtime error 101 at 2804:0000.");
      EXPECT_TRUE(t.Has("QZTRANS.JNL"));
      EXPECT_FALSE(t.Has("ITEMS.$$$"));
      EXPECT_EQ(t.ReadFile("ITEMS.QZ"), "old ITEMS.QZ");  // untouched, not half-written
      SettleInterruptedTransaction(*t.files);
      EXPECT_EQ(t.Contents(), newGame);
    }
  }
}

// ---------------------------------------------------------------- the screen

TEST_F(GameFilesTest, OnlyTeamsMissingShowsOneEmptyLineAndItsLine) {
  PlantOldGame();
  // Removed through its real path, which makes it the only file that the save has to create.
  std::remove(tp.PathOf("TEAMS.QZ").c_str());
  ASSERT_FALSE(CreateDirectly(false, "").has_value());
  // Where an armed reset shows its banner, an ordinary save leaves this row empty, and the first
  // file line follows directly on row 2.
  EXPECT_EQ(WindowLine(1), Pad(""));
  EXPECT_EQ(WindowLine(2), Pad(FileLine(" Creating Teams File           ", "\\", "TEAMS.QZ")));
  EXPECT_EQ(AttrAt(9, 5), Attr(kLightMagenta, kBlack));
  EXPECT_EQ(AttrAt(9 + 33, 5), Attr(kYellow, kBlack));  // the bracket
  EXPECT_EQ(AttrAt(9 + 34, 5), Attr(kWhite, kBlack));   // the spinner
  EXPECT_EQ(WindowLine(3), Pad(""));
  EXPECT_EQ(tp.ReadFile("TEAMS.QZ"), std::string(11 * 53, '\0'));
  EXPECT_EQ(tp.ReadFile("BASES.QZ"), "old BASES.QZ");
}

TEST_F(GameFilesTest, ArmedResetShowsTheBannerAndEveryFileInOrder) {
  PlantOldGame();
  ASSERT_FALSE(CreateDirectly(true, "a\ra\r").has_value());
  EXPECT_EQ(WindowLine(1), Pad("           !!! NEW GAME BEING RESET NOW !!!"));
  // Eleven blanks come before the banner text, so column 20 is the first exclamation mark.
  EXPECT_EQ(AttrAt(9 + 11, 4), Attr(kLightRed, kBlack, true));
  EXPECT_EQ(WindowLine(2), Pad(""));
  // Label, spinner after the file's records (its phase shows the count), name.
  const char* lines[][3] = {
      {" Creating Messages File        ", "\\", "MESSAGES.QZ"},
      {" Creating E-Mail Info File     ", "|", "EMAIL1.QZ"},
      {" Creating E-Mail Message File  ", "\\", "EMAIL2.QZ"},
      {" Creating Frontier-Log File    ", " ", "FRONTIER.QZ"},
      {" Creating Nukem File           ", "/", "NUKEM.QZ"},
      {" Creating Items File           ", "/", "ITEMS.QZ"},
      {" Creating Hall-of-Fame File    ", "-", "FAME.QZ"},
      {" Creating Inform File          ", "-", "INFORM.QZ"},
      {" Creating Prison File          ", "-", "PRISON.QZ"},
      {" Creating Bases File           ", "\\", "BASES.QZ"},
      {" Creating Teams File           ", "\\", "TEAMS.QZ"},
      {" Creating Krathmor File        ", "-", "KRATHMOR.QZ"},
      {" Creating Users File           ", "-", "USERFILE.QZ"},
  };
  // The thirteen lines fill window rows 3 to 15, and the password prompt uses row 16 below them. A
  // different number of spinner steps would change the expected character even if the file's bytes
  // were right.
  for (int i = 0; i < 13; ++i)
    EXPECT_EQ(WindowLine(3 + i), Pad(FileLine(lines[i][0], lines[i][1], lines[i][2])))
        << "file " << i + 1;
  // The password rows were cleared once the pair matched.
  EXPECT_EQ(WindowLine(16), Pad(""));
  EXPECT_EQ(WindowLine(17), Pad(""));
  // A label of another length would move the brackets and the name out of line with the other
  // rows.
  for (const auto& entry : kGameFiles) EXPECT_EQ(entry.Label.size(), 31u) << entry.Name;
}

TEST_F(GameFilesTest, PasswordPairsMustMatchWhole) {
  run.Config.SysopHandle = "ZED";
  PlantOldGame();
  std::remove(tp.PathOf("USERFILE.QZ").c_str());
  // Eleven letters, equal to the second entry in the first ten when case is ignored and different
  // only in the last. As ten are stored, a comparison made after cutting would wrongly accept the
  // pair.
  const std::string first = "abcdefghijK\r";
  const std::string mismatch = first + "ABCDEFGHIJL\r";
  // The second pair has twelve characters and differs only in case, so it matches and is stored as
  // MIXEDCASE1.
  auto end = CreateDirectly(false, mismatch + "MixedCase123\rmixedcASE123\r");
  ASSERT_FALSE(end.has_value());

  // Prompts on window rows 16 and 17 in white, the mismatch in light red,
  // nothing typed is shown.
  const Screen& asked = FirstShot(0);
  const std::string enter = " Enter the Sysop's password to logon to QZII  => ";
  // Text starts in column 9, so its last character is in column 8 plus its length: 49 characters
  // end in column 57.
  const int enterEnd = 8 + static_cast<int>(enter.size());
  EXPECT_EQ(Text(asked, 19, 9, 75), Pad(enter));  // nothing echoed
  EXPECT_EQ(AttrAt(asked, 10, 19), Attr(kWhite, kBlack));
  // After the 12 codes of the first entry. The second prompt replaces the first on the same row,
  // screen row 19, which is window row 16.
  const Screen& again = FirstShot(first.size());
  EXPECT_EQ(Text(again, 19, 9, 75), Pad(" Re-enter it again for verification.  => "));
  // After 24 codes, both entries of the first pair. The message is one row lower, so the first
  // prompt can return above it.
  const Screen& mismatched = FirstShot(mismatch.size());
  EXPECT_EQ(Text(mismatched, 20, 9, 75), Pad(" PASSWORDS DID NOT MATCH...PLEASE RE-ENTER AGAIN"));
  EXPECT_EQ(AttrAt(mismatched, 10, 20), Attr(kLightRed, kBlack));
  EXPECT_EQ(Text(mismatched, 19, 9, enterEnd), enter);
  // Still there while the second pair is typed.
  EXPECT_EQ(Text(FirstShot(mismatch.size() + 13), 20, 9, 75),
            Pad(" PASSWORDS DID NOT MATCH...PLEASE RE-ENTER AGAIN"));

  const std::string users = tp.ReadFile("USERFILE.QZ");
  // Must stop the test when it fails, since substr throws if it starts beyond the end of a shorter
  // file.
  ASSERT_EQ(users.size(), 101u * 211u);
  EXPECT_EQ(users.substr(211, 211), SysopPlayer("ZED", "SYSOP", "MIXEDCASE1"));
  EXPECT_EQ(users.substr(0, 211), FreePlayer());
#ifndef _WIN32  // mode bits: Windows has none
  // There is no old file whose mode could be kept, so the new one starts from 0660 and the mask
  // may take away more.
  EXPECT_EQ(ModeOf(tp, "USERFILE.QZ"), 0660u & ~CurrentUmask());
#endif
  EXPECT_EQ(WindowLine(16), Pad(""));
  EXPECT_EQ(WindowLine(17), Pad(""));
}

TEST_F(GameFilesTest, TwoEmptyEntriesMatch) {
  PlantOldGame();
  std::remove(tp.PathOf("USERFILE.QZ").c_str());
  // Enter alone, twice: an empty password is accepted and stored with length 0 instead of being
  // asked for again.
  ASSERT_FALSE(CreateDirectly(false, "\r\r").has_value());
  EXPECT_EQ(tp.ReadFile("USERFILE.QZ").substr(211, 211), SysopPlayer("ZZEXON", "SYSOP", ""));
}

// ---------------------------------------------------------------- report line

TEST(RunEndReportLineTest, FormatsEachKindOfEnd) {
  struct Case {
    RunEnd End;
    ConfigStage Stage;
    std::string Line;
    int Status;
  };
  // The fourth member is a description that must not appear in the line. The address parts are
  // printed as four hexadecimal digits with leading zeros, so 7 becomes 0007.
  RunEnd rte{EndKind::RunTimeError, 101, {0x2804, 0x0007}, "detail not shown"};
  RunEnd notFound{EndKind::RunTimeError, 2, {0x0A01, 0}, {}};
  RunEnd high{EndKind::RunTimeError, 154, {0xFFFF, 0xABCD}, {}};
  RunEnd input{EndKind::InputEnded, 0, {}, {}};
  RunEnd term{EndKind::Signalled, 15, {}, {}};
  const Case cases[] = {
      {rte, ConfigStage::CreatingFiles, "Runtime error 101 at 2804:0007.", 101},
      {notFound, ConfigStage::Editing, "Runtime error 2 at 0A01:0000.", 2},
      {high, ConfigStage::CreatingFiles, "Runtime error 154 at FFFF:ABCD.", 154},
      {input, ConfigStage::Editing,
       "QZCONFIG: keyboard input ended before the configuration was finished; nothing was saved.",
       1},
      {term, ConfigStage::Editing, "QZCONFIG: stopped by signal 15; nothing was saved.", 143},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RunEndReportLine(c.End, c.Stage), c.Line);
    // A runtime error exits with its own code, ended input with 1 and a signal with 128 plus its
    // number, so 15 gives 143.
    EXPECT_EQ(ExitStatusOf(c.End), c.Status) << c.Line;
  }
}

}  // namespace
}  // namespace qz
