// The maintenance run: start-up checks, the per-play step on every run, the
// daily steps on the first run of a day, and the end of a complete run.
#include "maint/driver.h"

#include "console/toolkit.h"
#include "gamedata/frontier_log.h"
#include "gamedata/map_level.h"
#include "gamedata/names.h"
#include "gamedata/player_record.h"
#include "halts/halts.h"
#include "maint/checked_reads.h"
#include "maint/day_rollover.h"
#include "maint/nukem.h"
#include "maint/world_steps.h"
#include "snapshot/snapshot.h"

namespace qz {

namespace {

constexpr uint32_t kFinalPauseMs = 500;
constexpr int kPrisonLevel = 3;

// The screen: frame 8,3 to 76,23; heading window inside it; step window its
// lower eleven rows.
constexpr int kFrameX1 = 8, kFrameY1 = 3, kFrameX2 = 76, kFrameY2 = 23;
constexpr int kInsideX1 = 9, kInsideX2 = 75, kInsideY1 = 4, kInsideY2 = 21;
constexpr int kStepY1 = 11;
// Counted inside the heading window: row 6 there is screen row 4 + 6 - 1 = 9, just above the step
// window's first row, 11.
constexpr int kHeadingRow = 6;
// The window is 67 columns wide (9 to 75), so 66 blanks stop one short of its edge.
constexpr size_t kDailyHeadingBlanks = 66;
constexpr size_t kCompleteHeadingBlanks = 78;

void HeadingWindow(Screen& s) { s.Window(kInsideX1, kInsideY1, kInsideX2, kInsideY2); }
void StepWindow(Screen& s) { s.Window(kInsideX1, kStepY1, kInsideX2, kInsideY2); }

// Blanks out the heading row, then types the new heading over it.
void RetypeHeading(MaintRun& run, size_t blanks, std::string_view heading) {
  Screen& s = run.p.screen;
  HeadingWindow(s);
  s.GotoXY(1, kHeadingRow);
  s.TextColor(kLightCyan);
  s.Write(std::string(blanks, ' '));
  s.GotoXY(1, kHeadingRow);
  TypeOut(run, heading);
}

// Leaves the cursor where the first heading belongs: the empty line takes it to row 2, the three
// notices to row 5 and the last WriteLn to row 6, which is kHeadingRow. StartMaintenance types
// there without a GotoXY, so a line added here moves that heading away from the row RetypeHeading
// blanks.
void DrawBanner(MaintRun& run) {
  Screen& s = run.p.screen;
  s.Window(1, 1, Screen::kColumns, Screen::kRows);
  s.TextBackground(kBlue);
  s.ClrScr();
  DrawFramedWindow(s, kFrameX1, kFrameY1, kFrameX2, kFrameY2, "LM", "BL");
  HeadingWindow(s);
  s.GotoXY(1, 1);
  s.WriteLn();
  s.WriteLn(kNoticeLine1);
  s.WriteLn(kNoticeLine2);
  s.WriteLn(kNoticeLine3);
  s.WriteLn();
}

// The status line of what was settled at the start, when anything was.
void ShowSettledLine(MaintRun& run) {
  const std::string line = SettledStatusLine(run.Settled);
  if (!line.empty()) ShowStatusLine(run.p, line);
}

void FindPrisonPosition(MaintRun& run) {
  MapGrid grid;
  const std::string name = MapLevelFileName(run.Config.MapBaseName, kPrisonLevel);
  LoadMapLevel(run.p, grid, name);
  FindPrisonCellChecked(grid, run.PrisonX, run.PrisonY, name);
}

// What CheckDailyDue will decide, without writing anything.
bool DailyRunComing(MaintRun& run) {
  if (!run.Args.empty() || !run.p.files.Exists(kShipFile)) return true;
  return ReadShipFile(run.p).LastMaintDay != run.Cal.Reading.Day;
}

}  // namespace

std::string DayLabel(const Calendar& cal) { return "the daily maintenance of " + cal.LongDateText; }

std::string DailyHeading(const Calendar& cal) {
  return "  [[ Daily Maintenance for " + cal.LongDateText + " ]]";
}

void CheckMapFiles(MaintRun& run) {
  Platform& p = run.p;
  for (int level = 1; level <= kMapLevels; ++level) {
    const std::string name = MapLevelFileName(run.Config.MapBaseName, level);
    if (!p.files.Exists(name)) {
      p.screen.TextColor(kCyan);
      p.screen.WriteLn(" ");
      p.screen.WriteLn("The Map File " + name + " could not be found!!");
      RaiseHalt(kHaltMapMissing, WhyNotThere(name, p.files.Look(name)) +
                                     "; the maps' name is line 6 of QZCONFIG.DAT");
    }
    if (const int32_t blocks = FileBlockCount(p, name); blocks > kMapSizeLimit)
      RaiseHalt(kHaltOldMapFormat, name + ": " + std::to_string(blocks) +
                                       " blocks of 128 bytes, more than 1000: the old map "
                                       "format; convert it with EDITQZII");
  }
}

// With no slot in use the field is not assigned and keeps the value it had before the call.
void FindHighestPlayerSlot(MaintRun& run) {
  // The unsigned counter ends the loop by reaching 0, which works because the first slot is 1.
  for (uint32_t slot = kLastPlayerSlot; slot >= kFirstPlayerSlot; --slot) {
    if (SlotInUse(ReadPlayer(*run.Players, slot))) {
      run.HighestPlayerSlot = static_cast<uint8_t>(slot);
      return;
    }
  }
}

void PrepareForSteps(MaintRun& run) {
  Platform& p = run.p;
  run.Players =
      std::make_unique<RecordFile>(p.files, kUserFile, kPlayerRecordSize, OpenMode::ReadWrite);
  ReadClockChecked(p, run.Cal);
  BuildDateTexts(p, run.Cal);
  FindHighestPlayerSlot(run);
}

void StartMaintenance(MaintRun& run) {
  Platform& p = run.p;
  run.DailyDue = false;
  run.DebugMode = false;

  run.Config = ReadConfigChecked(p);
  run.Lock.MultiNode = run.Config.MultiNode;
  if (run.Config.MultiNode) {
    LockNode(p, run.Lock);
  } else {
    run.Lock.NodeAllowed = true;
  }
  if (!run.Lock.NodeAllowed) RaiseHalt(kHaltOtherNode);
  if (run.Lock.TookOver) run.Warnings += TookOverStandardErrorLine(*run.Lock.TookOver);
  // Then the run lock, and what an interrupted run left is settled before
  // anything else is looked at (its change may have been the settings).
  run.GameLock = TakeRunLock(p, "MAINTQZ");
  run.Settled = SettleInterruptedTransaction(p.files);
  if (run.Settled.Completed) run.Config = ReadConfigChecked(p);

  CheckMapFiles(run);

  run.DebugMode = run.Args.size() >= 2 && run.Args[1] == "DEBUG";

  DrawBanner(run);
  p.screen.TextColor(kLightCyan);
  TypeOut(run, kPerPlayHeading);
  p.screen.WriteLn();
  StepWindow(p.screen);
  if (run.Lock.TookOver) ShowStatusLine(p, TookOverStatusLine(*run.Lock.TookOver));
  ShowSettledLine(run);

  PrepareForSteps(run);
  // Without SHIP.QZ the daily run is due, and deciding that makes a new
  // SHIP.QZ: the check that the run can finish comes before it, and then
  // the snapshot of the game as the run found it.
  if (DailyRunComing(run)) {
    CheckDailyRunCanFinish(run);
    Platform direct{run.Tx ? run.Tx->Underneath() : p.files, p.clock, p.random, p.screen, p.keys};
    run.Warnings +=
        BeginSnapshot(direct, kKindDaily, "MAINTQZ", run.Snapshot, &run.Cal.Reading).Warning;
  }
  CheckDailyDue(run);

  if (run.DailyDue) {
    run.NewsLogMade = !p.files.Exists(kFrontierFile);
    AppendFrontierLine(p, " ");
    AppendFrontierLine(p, "  [/\\/\\/\\/] BEGINNING DAILY MAINTENANCE FOR KRATHMOR");
    AppendFrontierLine(p, "  [\\/\\/\\/\\] For The Day Of " + run.Cal.LongDateText);
    AppendFrontierLine(p, " ");
  }
}

// The thumpers pass through a local table, so the three calls depend on their order: what
// NukemThinks changes in it is kept by the write that follows.
void PerPlayStep(MaintRun& run) {
  ThumperTable table{};
  ReadThumpers(run, table);
  NukemThinks(run, table);
  WriteThumpers(run, table);
}

void TrimFrontierLog(MaintRun& run) {
  // Written before the cut, so the trim counts this line too; it is the + 1 in
  // TrimWillRewriteTheLog.
  AppendFrontierLine(run.p, "     Cutting Back The Frontier Log");
  OpenStepLine(run, "Cutting Back The Frontier Log");
  CutFrontierLog(run.p);
  CloseStepLine(run);
}

void DailyMaintenance(MaintRun& run) {
  Platform& p = run.p;
  RetypeHeading(run, kDailyHeadingBlanks, DailyHeading(run.Cal));
  p.screen.WriteLn();
  StepWindow(p.screen);
  p.screen.ClrScr();
  ShowSettledLine(run);

  FindPrisonPosition(run);
  if (p.files.Exists(kFrontierFile)) TrimFrontierLog(run);
  SweepDead(run);
  BankBusiness(run);
  HydriteChatter(run);
  HydriteTheft(run);
  HydriteKidnap(run);
  UpdateWeather(run);
  CheckDataFileSizes(run);

  AppendFrontierLine(p, " ");
  AppendFrontierLine(p, "  [/\\/\\/\\/] DAILY MAINTENANCE COMPLETE ");
  AppendFrontierLine(p, " ");
}

void FinishCompleteRun(MaintRun& run) {
  Platform& p = run.p;
  run.Players->Close();
  run.Players.reset();
  RetypeHeading(run, kCompleteHeadingBlanks, kCompleteHeading);
  p.screen.Window(1, 1, Screen::kColumns, Screen::kRows);
  p.screen.TextBackground(kBlack);
  p.screen.TextColor(kWhite);
  // The game as the run found it is in place before the day's work is.
  run.Warnings += FinishSnapshot(run.Snapshot).Warning;
  StampMaintenanceDay(run);
  // The day's work and its stamp go to the disk together.
  if (run.Tx && run.Tx->InTransaction()) run.Tx->Commit();
  Delay(p, kFinalPauseMs);
  p.screen.ClrScr();
  RaiseHalt(kHaltComplete);
}

void BeginTheDay(MaintRun& run) {
  // The opening lines are the state the day starts from: on the disk before
  // the day's work is, so that a day made durable has them whole.
  RecordFile log(run.p.files, kFrontierFile, 1, OpenMode::ReadWrite);
  log.Sync();
  log.Close();
  if (run.NewsLogMade) run.p.files.SyncDirectory(kFrontierFile);
  if (run.Tx) run.Tx->Begin(DayLabel(run.Cal));
}

void RunMaintenance(MaintRun& run) {
  StartMaintenance(run);
  PerPlayStep(run);
  if (run.DailyDue) {
    BeginTheDay(run);
    DailyMaintenance(run);
  }
  FinishCompleteRun(run);
}

}  // namespace qz
