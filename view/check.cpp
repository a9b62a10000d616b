// The checks of QZVIEW --check, file by file.
#include "view/check.h"

#include <algorithm>
#include <map>
#include <string>

#include "gamedata/config_file.h"
#include "gamedata/game_records.h"
#include "gamedata/names.h"
#include "halts/halts.h"
#include "platform/errors.h"
#include "platform/text.h"
#include "view/facts.h"

namespace qz {

namespace {

constexpr int32_t kMoneyCeiling = 1000000;
// The smallest size taken for the old map format: one block of 128 bytes more than kMapSizeLimit.
// The 64-bit arithmetic matches the file sizes it is compared with.
constexpr uint64_t kOldMapFormatSize = uint64_t{kMapSizeLimit + 1} * 128;

std::string Quote(std::string_view text) { return "\"" + std::string(text) + "\""; }
std::string Num(int64_t v) { return std::to_string(v); }

// Gives the code with its message in quotes, or the bare code when HaltMessage has none for it.
std::string HaltWords(uint16_t code) {
  std::string text = "halt " + Num(code);
  const std::string_view message = HaltMessage(code);
  if (!message.empty()) text += " (" + Quote(message) + ")";
  return text;
}

// Adds the calendar date in brackets, unless the day number has no date to show.
std::string DayWords(int16_t day) {
  std::string text = "day " + Num(day);
  const std::string date = IsoDateText(DateOfDayNumber(day));
  if (!date.empty()) text += " (" + date + ")";
  return text;
}

std::string ReadingDate(const ClockReading& r) { return ReadingText(r); }

// Map coordinates and levels count from 1, so 0 is off the map. The parameters are int, so that a
// record's byte or signed word is compared by its value.
bool OnMapX(int x) { return x >= 1 && x <= kMapWidth; }
bool OnMapY(int y) { return y >= 1 && y <= kMapHeight; }
bool OnMapLevel(int level) { return level >= 1 && level <= kMapLevels; }

// Collects findings about one game state. Each check appends to out_ and none ends the run, so one
// broken file does not hide the next. The state is held by reference and must live as long as the
// Checker.
class Checker {
 public:
  explicit Checker(const GameState& g) : g_(g) {}

  std::vector<Finding> Run() {
    // The order of the calls is the order of the findings in the result. The checks do not depend
    // on one another, but each must cope with files that could not be read.
    Clock();
    Config();
    Lock();
    Journal();
    Maps();
    for (const DataFileLayout& layout : DataFileLayouts()) FileSize(layout);
    Rights();
    Players();
    Prison();
    World();
    Inform();
    Frontier();
    // out_ is a member, so without the move it would be copied. The Checker has given up its
    // findings afterwards and is good for one run only.
    return std::move(out_);
  }

 private:
  void Add(Severity s, std::string file, std::string record, std::string field, std::string problem,
           std::string consequence) {
    out_.push_back({s, std::move(file), std::move(record), std::move(field), std::move(problem),
                    std::move(consequence)});
  }
  void Error(std::string file, std::string record, std::string field, std::string problem,
             std::string consequence) {
    Add(Severity::Error, std::move(file), std::move(record), std::move(field), std::move(problem),
        std::move(consequence));
  }
  void Warn(std::string file, std::string record, std::string field, std::string problem,
            std::string consequence) {
    Add(Severity::Warning, std::move(file), std::move(record), std::move(field), std::move(problem),
        std::move(consequence));
  }

  // A file that could not be read, or changed while it was read. True when
  // nothing more can be said about it.
  bool Unreadable(const FileRead& f, const std::string& consequence) {
    // Callers test Exists first, since a missing file has its own message. A failure adds an error
    // and returns true, which ends the caller's work on the file. A file that changed while it was
    // read adds a warning but returns false, so its contents are still checked.
    if (f.Failure) {
      // A FIFO or a directory under the name: said as such, not as a denial.
      const bool notRegular = f.Failure->Reason == kNotRegularReason;
      Error(f.Name, "", "",
            notRegular ? "not a regular file (a directory, FIFO, socket or device stands there)"
                       : "cannot be read: " + RunTimeErrorWords(f.Failure->Code),
            consequence);
      return true;
    }
    if (f.ChangedWhileRead()) {
      Warn(f.Name, "", "",
           "changed while it was read (" + Num(static_cast<int64_t>(f.Size)) + " bytes, then " +
               Num(static_cast<int64_t>(f.SizeAfter)) + "); the game is probably being played",
           "shown as it was read; look again when the game is idle");
    }
    return false;
  }

  void Clock() {
    // No day number means that the clock lies before the first day the game can count. The checks
    // of day stamps in Players are skipped in that case.
    if (g_.Today) return;
    Error("clock", "", "", "the system date " + ReadingDate(g_.Now) + " lies before 1990",
          "MAINTQZ ends with " + HaltWords(kHaltInvalidDate));
  }

  void Config() {
    const FileRead& f = g_.ConfigFile;
    const std::string name(kConfigFileName);
    if (!f.Exists) {
      Error(name, "", "", "missing",
            "MAINTQZ ends with " + HaltWords(kHaltConfigMissing) +
                "; QZCONFIG creates it with the defaults");
      return;
    }
    if (Unreadable(f, "MAINTQZ cannot open it and ends with " + HaltWords(kHaltConfigMissing)))
      return;

    // The outcome of reading the settings as MAINTQZ does is turned into a finding. Three halts
    // belong to a certain line, which is then named with its text; another halt or a run-time
    // error is reported for the whole file. The checks of single lines go on afterwards.
    if (const auto& end = g_.MaintConfigEnd) {
      // Stays null unless the halt is one of the three below, and that choice decides which
      // message is given.
      const ConfigLineFormat* line = nullptr;
      if (end->Kind == EndKind::Halt && end->Code == kHaltBadHoursBetweenCalls)
        line = &kConfigHoursBetweenCalls;
      if (end->Kind == EndKind::Halt && end->Code == kHaltBadMinutesPerPlayer)
        line = &kConfigMinutesPerPlayer;
      if (end->Kind == EndKind::Halt && end->Code == kHaltBadCombatDelay)
        line = &kConfigCombatDelay;
      if (line != nullptr) {
        Error(name, "line " + Num(line->Number), std::string(line->Field),
              Quote(g_.ConfigRead(*line)) + " is not a whole number",
              "MAINTQZ ends with " + HaltWords(end->Code));
      } else if (end->Kind == EndKind::Halt) {
        Error(name, "", "", "the maintenance program's reading stops",
              "MAINTQZ ends with " + HaltWords(end->Code));
      } else {
        Error(name, "", "", "cannot be read: " + RunTimeErrorWords(end->Code),
              "MAINTQZ ends with this error");
      }
    }

    const size_t lines = g_.ConfigLines.size();
    if (lines < static_cast<size_t>(kConfigOldLineCount)) {
      Warn(
          name, "", "", "holds " + Num(static_cast<int64_t>(lines)) + " lines of 14",
          "MAINTQZ reads the missing lines as empty texts; QZCONFIG writes all fourteen on a save");
    }
    const std::string video = g_.ConfigRead(kConfigVideoOutput);
    // A line that is not there is covered by the count of lines above, so it gets no second
    // finding here. The Y and N settings below do the same through their line number.
    if (lines >= 1 && video != "D" && video != "B")
      Warn(name, "line 1", std::string(kConfigVideoOutput.Field),
           Quote(video) + " is neither \"D\" nor \"B\"",
           "MAINTQZ writes straight to video memory (only \"B\" selects the BIOS)");
    for (const ConfigLineFormat* line : {&kConfigFossilDriver, &kConfigMultiNode}) {
      const std::string text = g_.ConfigRead(*line);
      if (static_cast<size_t>(line->Number) <= lines && text != "Y" && text != "N")
        Warn(name, "line " + Num(line->Number), std::string(line->Field),
             Quote(text) + " is neither \"Y\" nor \"N\"",
             "MAINTQZ takes it as off (only \"Y\" is on)");
    }
    for (const ConfigLineFormat* line : {&kConfigHoursBetweenCalls, &kConfigMinutesPerPlayer}) {
      const auto v = ParseWholeNumber(g_.ConfigRead(*line));
      // The value is taken as a signed 16-bit number, as the programs hold it: 40000 becomes 40000
      // - 65536 = -25536 and is reported, though the text has no minus sign. A text that is no
      // number gives nothing here.
      if (v && static_cast<int16_t>(*v & 0xFFFF) < 0)
        Warn(name, "line " + Num(line->Number), std::string(line->Field),
             Num(static_cast<int16_t>(*v & 0xFFFF)) + " is negative",
             "MAINTQZ passes it to the game as it is");
    }
    if (const auto v = ParseWholeNumber(g_.ConfigRead(kConfigCombatDelay))) {
      const int16_t delay = static_cast<int16_t>(*v & 0xFFFF);
      // From 20 to 70 there is nothing to say. Outside it, the consequence depends on whether the
      // number fits a byte: 100 is passed on as it is, while 300 is cut to its low 8 bits, 300 -
      // 256 = 44.
      if (delay < 20 || delay > 70) {
        std::string consequence = "the programs pass it on; the game's slowest delay is 70";
        if (delay < 0 || delay > 255)
          consequence = "MAINTQZ keeps its low 8 bits, " + Num(static_cast<uint8_t>(delay & 0xFF)) +
                        "; QZCONFIG shows " + Num(delay) + " until the row is edited";
        Warn(name, "line " + Num(kConfigCombatDelay.Number), std::string(kConfigCombatDelay.Field),
             Num(delay) + " is outside 20 to 70", consequence);
      }
    }
    // Takes the line as it stands in the file. ConfigRead would not do, because the point is to
    // see the characters past those the programs read.
    const std::string base = g_.ConfigLine(kConfigMapBaseName.Number);
    if (base.size() > kConfigMapBaseName.Read)
      Warn(name, "line " + Num(kConfigMapBaseName.Number), std::string(kConfigMapBaseName.Field),
           Quote(base) + " is longer than 8 characters",
           "the programs use " + Quote(base.substr(0, kConfigMapBaseName.Read)));
  }

  // What the user running the check may not do that the programs or the
  // game will do as that user: run as the board's user, it finds the files
  // the board cannot write.
  void Rights() {
    // An empty Refused means that the file may be written. The rest are sorted by who needs the
    // file: the settings give a warning, since only a save fails, while the game's own files and
    // those MAINTQZ opens give errors.
    for (const GameState::WriteRight& r : g_.WriteRights) {
      if (r.Refused.empty()) continue;
      const std::string problem =
          "the user running this check may not write it (" + r.Refused + ")";
      if (SameNameIgnoringCase(r.Name, kConfigFileName)) {
        Warn(r.Name, "", "", problem, "QZCONFIG run as this user cannot save the settings");
      } else if (IsGameOnlyFile(r.Name)) {
        Error(r.Name, "", "", problem,
              "the game, run as this user, cannot write it; give the board's user write access "
              "(chmod g+w, or chown)");
      } else {
        Error(r.Name, "", "", problem,
              "MAINTQZ run as this user opens it for reading and writing and ends with run-time "
              "error 5; give the board's user write access (chmod g+w, or chown)");
      }
    }
    // Creating a file needs rights on the directory, not on a file in it, so this is a finding of
    // its own even when each file can be written.
    if (!g_.CreateRefused.empty())
      Error("the game's directory", "", "",
            "the user running this check may not create files in it (" + g_.CreateRefused + ")",
            "MAINTQZ's daily run, the node lock and QZCONFIG's save, run as this user, end with "
            "run-time error 5; give the board's user write access to the directory");
  }

  static bool IsGameOnlyFile(std::string_view name) {
    // The same seven names stand in the table of halts in Missing. Case is ignored here, because
    // the names being compared may be spelled as they are on the disk.
    for (std::string_view n :
         {kBasesFile, kTeamsFile, kItemsFile, kFameFile, kKrathmorFile, kEmail1File, kEmail2File})
      if (SameNameIgnoringCase(name, n)) return true;
    return false;
  }

  // What an interrupted run left: the files shown are as they were before
  // its change; the next program that changes the game settles it first.
  void Journal() {
    const JournalFinding& j = g_.Journal;
    const std::string name(kJournalFile);
    // A record without a label is still reported, under a general name.
    const std::string what = j.Label.empty() ? "a change" : j.Label;
    // The two states need opposite words: a committed change will be completed, so the files shown
    // may be out of date, while an unfinished one wrote nothing and will be dropped. In other
    // states there is no finding.
    if (j.State == JournalState::Committed) {
      std::string files;
      for (const std::string& f : j.Files) files += (files.empty() ? "" : ", ") + f;
      Warn(name, "", "",
           what + " was committed by a run that was cut short before it had written it all (" +
               files + ")",
           "the next run of MAINTQZ, QZCONFIG or QZCONV finishes it before anything else; what "
           "is shown here may be older");
    } else if (j.State == JournalState::Unfinished) {
      Warn(name, "", "", "the unfinished record of " + what + " by a run that was cut short",
           "nothing of it was written; the next run of MAINTQZ, QZCONFIG or QZCONV removes it");
    }
  }

  void Lock() {
    const FileRead& f = g_.LockFile;
    if (!f.Exists) return;
    const std::string name(kNodeLockFile);
    // The cases are tried from the most certain to the least, and each one returns. With MultiNode
    // off the lock has no effect yet, so neither its holder nor its age matters.
    if (!g_.MultiNode()) {
      Warn(name, "", "", "present, while MultiNode is off",
           "MAINTQZ leaves it alone; once MultiNode is on, every run ends with " +
               HaltWords(kHaltOtherNode) + " until it is deleted");
      return;
    }
    const std::string blocks = "every MAINTQZ run ends with " + HaltWords(kHaltOtherNode);
    // Needs both the verdict and a known holder, because the message names him. A stale lock
    // clears itself on the next run, which is why this is a warning and is settled before the
    // lock's age is looked at.
    if (g_.NodeLock.Verdict == NodeLockVerdict::Stale && g_.NodeLock.Holder) {
      Warn(name, "", "", "left by " + DescribeNodeHolder(*g_.NodeLock.Holder) + ", which is gone",
           "the next MAINTQZ run clears it and goes on");
      return;
    }
    if (!g_.LockSince) {
      Warn(name, "", "", "present; when it was made is unknown", blocks + " while it is there");
      return;
    }
    // The age decides what is left: below zero the lock is dated in the future, above
    // kLockStaleSeconds it was left behind, and anything between is taken as a run under way. The
    // minutes are rounded down, so 5430 seconds show as 90.
    const int64_t age = SecondsBetween(*g_.LockSince, g_.Now);
    if (age < 0) {
      Warn(name, "", "",
           "present, made at " + ReadingDate(*g_.LockSince) + ", later than the clock's time",
           blocks + " while it is there");
    } else if (age > kLockStaleSeconds) {
      Error(
          name, "", "",
          "present since " + ReadingDate(*g_.LockSince) + " (" + Num(age / 60) +
              " minutes), longer than a maintenance run lasts: left behind by a run that did not end",
          blocks + " until it is deleted");
    } else {
      Warn(name, "", "",
           "present since " + ReadingDate(*g_.LockSince) +
               ": a maintenance run is under way on another node",
           "a MAINTQZ run started before it is removed ends with " + HaltWords(kHaltOtherNode));
    }
  }

  void Maps() {
    // Added to the message for a missing map only, so that the reader knows the name looked for
    // was a default and not one from the settings.
    const std::string assumed = g_.MapBaseNameAssumed ? " (without QZCONFIG.DAT the default name " +
                                                            Quote(kDefaultMapBaseName) + " is used)"
                                                      : "";
    // Levels 1 to 5 are the maps MAINTQZ reads. The prison's inside follows after the loop,
    // because there the consequences fall on the game.
    for (int level = 1; level <= kMapLevels; ++level) {
      const MapState& m = g_.Map(level);
      const FileRead& f = m.File;
      if (!f.Exists) {
        Error(m.FileName, "", "", "missing" + assumed,
              "MAINTQZ ends with " + HaltWords(kHaltMapMissing));
        continue;
      }
      if (Unreadable(f, "MAINTQZ ends with this run-time error")) continue;
      // A file of the old format is not read cell by cell, so the remaining checks of the level
      // are skipped.
      if (f.Size >= kOldMapFormatSize) {
        Error(m.FileName, "", "",
              Num(static_cast<int64_t>(f.Size)) +
                  " bytes, more than 1000 blocks of 128: the old map format",
              "MAINTQZ ends with " + HaltWords(kHaltOldMapFormat));
        continue;
      }
      if (f.Size < kMapCells) {
        // The size is also the zero-based index of the first cell that is missing: a file of 300
        // bytes holds the cells 0 to 299, and CellOf(300) gives the place of the next one.
        const MapCell first = CellOf(f.Size);
        Warn(m.FileName, "", "",
             Num(static_cast<int64_t>(f.Size)) + " bytes of 750: the cells from X " + Num(first.X) +
                 ", Y " + Num(first.Y) + " on are not in the file",
             "MAINTQZ takes them as terrain 0, open ground");
      } else if (f.Size > kMapCells) {
        Warn(m.FileName, "", "", Num(static_cast<int64_t>(f.Size)) + " bytes; a level has 750",
             "the programs ignore the bytes past the 750th");
      }
      // Looked for on level 3 alone. A short file goes through this check as well, and gets this
      // error too if its prison cell is cut off.
      if (level == 3 && !m.PrisonCell)
        Error(m.FileName, "", "", "no cell holds 13, the Hydrite Prison",
              "every daily run ends with " + HaltWords(kHaltPrisonMissing));
      // Levels 1 and 4 are the grounds of cyclones 1 and 2. The search covers X 2 to 24 and Y 2 to
      // 29, leaving out the map's border, so an open cell at X 1 or Y 30 does not count. It stops
      // at the first open cell.
      if (level == 1 || level == 4) {
        bool open = false;
        for (uint8_t y = 2; y <= 29 && !open; ++y)
          for (uint8_t x = 2; x <= 24 && !open; ++x) open = CellIsOpen(m.Grid, x, y);
        if (!open)
          Warn(m.FileName, "", "", "every cell with X 2 to 24 and Y 2 to 29 holds 1",
               "the daily weather finds no ground for cyclone " +
                   std::string(level == 1 ? "1" : "2") + " and leaves it where it was");
      }
    }
    const MapState& prison = g_.Map(kPrisonMapIndex);
    if (!prison.File.Exists) {
      // A missing prison map stops the game and not the daily run, so the halt named here is the
      // game's.
      Error(prison.FileName, "", "", "missing",
            "the game stops with halt 23 (" + Quote(HaltMessage(23)) +
                "); QZCONFIG's closing check names it");
    } else if (!Unreadable(prison.File, "the game cannot show the inside of the prison")) {
      // Unreadable has already added its finding when it returns true, so only a file that was
      // read gets to the checks of its size.
      if (prison.File.Size == 0)
        Warn(prison.FileName, "", "", "empty", "the game has no inside of the prison to show");
      else if (prison.File.Size >= kOldMapFormatSize)
        Warn(prison.FileName, "", "",
             Num(static_cast<int64_t>(prison.File.Size)) + " bytes: the old map format",
             "the game may not read it; EDITQZII converts it");
    }
  }

  void FileSize(const DataFileLayout& layout) {
    // A layout whose file is not part of the state gives no finding. This differs from a file that
    // is known but missing, which has its own message.
    const FileRead* f = FileNamed(layout.Name);
    if (!f) return;
    const std::string name(layout.Name);
    if (!f->Exists) {
      Missing(name);
      return;
    }
    if (Unreadable(*f, "every program that opens it ends with this run-time error")) return;
    // The size must match exactly. A file too short is an error, since reading the missing records
    // ends a program; one too long is only a warning, since the extra bytes are not used.
    const uint64_t want = layout.FileSize();
    const std::string sizes = Num(static_cast<int64_t>(f->Size)) + " bytes; its layout needs " +
                              Num(static_cast<int64_t>(want)) + " (" + Num(layout.RecordCount) +
                              " records of " + Num(layout.RecordSize) + ")";
    if (f->Size < want) {
      // The general consequence, replaced below for files where it is known at which step the run
      // ends. At most one of the names can match.
      std::string consequence =
          "reading a record past its end ends MAINTQZ, or the game, with run-time error 100; MAINTQZ's daily check "
          "names it";
      if (name == kUserFile)
        consequence = "MAINTQZ ends at start with run-time error 100 (it reads slot 100 first)";
      if (name == kNukemFile)
        consequence = "every MAINTQZ run ends with run-time error 100 reading the thumpers";
      if (name == kShipFile)
        consequence = "every MAINTQZ run ends with run-time error 100 before the per-play step";
      // Only when not even the first record is whole. A longer but still short file keeps the
      // general text, because its header can be read.
      if (name == kInformFile && f->Size < kInformRecordSize)
        consequence = "the daily bank step ends MAINTQZ with run-time error 100 reading the header";
      Error(name, "", "", sizes, consequence);
    } else if (f->Size > want) {
      Warn(name, "", "", sizes,
           "the bytes past " + Num(static_cast<int64_t>(want)) +
               " belong to no record; MAINTQZ's daily check names it");
    }
  }

  void Missing(const std::string& name) {
    // QZCONFIG's remedy is added to most of the messages here. The exception is the ship file,
    // which the next maintenance run creates by itself and which is therefore only a warning.
    const std::string remedy = "; QZCONFIG creates missing data files after a save";
    auto game = [&](uint16_t halt) { return "the game stops with " + HaltWords(halt) + remedy; };
    if (name == kUserFile)
      Error(name, "", "", "missing", "MAINTQZ ends at start with run-time error 2" + remedy);
    else if (name == kNukemFile)
      Error(name, "", "", "missing", "every MAINTQZ run ends with run-time error 2" + remedy);
    else if (name == kShipFile)
      Warn(name, "", "", "missing",
           "the next MAINTQZ run creates it with fresh cyclones and does the daily maintenance");
    else if (name == kPrisonFile)
      Error(name, "", "", "missing",
            "a daily run ends with run-time error 2 when a kidnapped player fails to escape; " +
                game(24));
    else if (name == kInformFile)
      Error(name, "", "", "missing",
            "every daily run ends with run-time error 2 at the bank; " + game(16));
    else if (name == kMessagesFile)
      Error(name, "", "", "missing",
            "a daily run ends with run-time error 2 when a radio message is due; " + game(9));
    else {
      // The halt with which the game stops for each file that it alone uses. A name that is not in
      // the table gets a general text instead of a number.
      static const std::map<std::string_view, uint16_t> kGameHalts = {
          {kKrathmorFile, 7}, {kEmail2File, 8}, {kEmail1File, 10}, {kItemsFile, 13},
          {kFameFile, 14},    {kTeamsFile, 15}, {kBasesFile, 17}};
      const auto it = kGameHalts.find(name);
      Error(name, "", "", "missing",
            it != kGameHalts.end() ? game(it->second) : "the game cannot go on" + remedy);
    }
  }

  // Compares the names exactly. The pointer leads into the game state and is valid as long as that
  // is; null means that the state has no such file.
  [[nodiscard]] const FileRead* FileNamed(std::string_view name) const {
    for (const FileRead* f : {&g_.UserFile, &g_.NukemFile, &g_.ShipFile, &g_.PrisonFile,
                              &g_.InformFile, &g_.MessagesFile})
      if (f->Name == name) return f;
    for (const FileRead& f : g_.GameOnlyFiles)
      if (f.Name == name) return &f;
    return nullptr;
  }

  template <size_t N>
  void Length(const std::string& file, const std::string& record, const char* field,
              const PString<N>& s) {
    // A Pascal string keeps its length in byte 0, which can say up to 255 whatever room the field
    // has. In a field of 20 characters a length byte of 35 is reported, and the programs read 20.
    if (s.Raw[0] > N)
      Warn(file, record, field,
           "its length byte " + Num(s.Raw[0]) + " is more than its " + Num(N) + " characters",
           "the programs read its first " + Num(N));
  }

  template <size_t K>
  void Named(const std::string& record, const char* field, int number,
             const std::array<std::string_view, K>&) {
    // The array is passed only for its size K. Valid numbers run from 0 to K - 1, and the test for
    // a negative one comes first because the cast would turn it into a huge number.
    if (number < 0 || static_cast<size_t>(number) >= K)
      Warn(std::string(kUserFile), record, field,
           Num(number) + " has no name (0 to " + Num(static_cast<int64_t>(K) - 1) + ")",
           "MAINTQZ carries it as it is");
  }

  void Players() {
    const std::string file(kUserFile);
    // Keeps the first slot seen with each name, since emplace leaves an existing entry alone. If
    // slots 2, 5 and 9 share a name, both 5 and 9 are reported against slot 2.
    std::map<std::string, uint32_t> firstWithName;
    for (const PlayerSlot* s : g_.Players()) {
      const PlayerRecord& r = s->Record;
      const std::string rec = "slot " + Num(s->Slot);
      Length(file, rec, "Name", r.Name);
      Length(file, rec, "RealName", r.RealName);
      Length(file, rec, "Password", r.Password);
      Length(file, rec, "Race", r.Race);
      const std::string name = r.Name.Text();
      if (auto [it, fresh] = firstWithName.emplace(name, s->Slot); !fresh)
        Warn(file, rec, "Name", "the same name as slot " + Num(it->second) + ", " + Quote(name),
             "notices and prison cells go by name, so the two cannot be told apart");
      if (std::find(RaceNames.begin(), RaceNames.end(), r.Race.Text()) == RaceNames.end())
        Warn(file, rec, "Race", Quote(r.Race.Text()) + " is none of the race names",
             "the programs carry it as it is");
      Named(rec, "Weapon1", r.Weapon1, WeaponNames);
      Named(rec, "Ammo1", r.Ammo1, AmmoNames);
      Named(rec, "Weapon2", r.Weapon2, WeaponNames);
      Named(rec, "Ammo2", r.Ammo2, AmmoNames);
      Named(rec, "Armour", r.Armour, ArmourNames);
      // The number in the message is the item's place counted from 1, while the array counts from
      // 0.
      for (size_t i = 0; i < r.Items.size(); ++i)
        if (r.Items[i] >= ItemNames.size())
          Warn(file, rec, ("Items " + Num(static_cast<int64_t>(i + 1))).c_str(),
               Num(r.Items[i]) + " has no name (0 to 35)", "MAINTQZ carries it as it is");

      // The position.
      if (OnMapLevel(r.MapLevel)) {
        if (!OnMapX(r.MapX))
          Warn(file, rec, "MapX", Num(r.MapX) + " lies outside the map (1 to 25)",
               "MAINTQZ leaves it as it is");
        if (!OnMapY(r.MapY))
          Warn(file, rec, "MapY", Num(r.MapY) + " lies outside the map (1 to 30)",
               "MAINTQZ leaves it as it is");
      } else if (r.MapLevel != 0 && r.MapLevel != kPrisonMapLevel) {
        Warn(file, rec, "MapLevel",
             Num(r.MapLevel) + " is no map level (0, 1 to 5, or 7 for the prison)",
             "MAINTQZ counts the player as out on a map: dead, he is swept after a week");
      }
      // The prison is recorded twice, in MapLevel and in InPrison. This test and the next take the
      // two ways in which they can disagree, so a player gets at most one of the findings.
      if (r.MapLevel == kPrisonMapLevel && r.InPrison == 0)
        Warn(
            file, rec, "InPrison", "0, though MapLevel 7 puts the player in the prison",
            "MAINTQZ counts him as out on a map: never kidnapped, and swept after a week when dead");
      if (r.InPrison != 0 && r.MapLevel != kPrisonMapLevel)
        Warn(file, rec, "MapLevel", Num(r.MapLevel) + ", though InPrison marks the player as held",
             "MAINTQZ neither kidnaps nor sweeps him while InPrison is set");

      // Day stamps.
      if (g_.Today) {
        const DayNumber today = *g_.Today;
        // A day stamp later than today cannot be right and comes from a wrong clock or a damaged
        // record. Today itself is allowed.
        if (r.LastPlayDay() > today)
          Warn(file, rec, "LastPlayDay",
               DayWords(r.LastPlayDay()) + " lies after today, " + DayWords(today),
               "the dead sweep counts his last visit as within the week");
        if (r.LoanBalance > 0 && r.LoanDay > today) {
          // The difference is cut to its low byte, as the bank does, so a loan dated ahead looks
          // old: 2 days ahead gives -2 & 0xFF = 254, far past the 3 days allowed. At 253 days
          // ahead it gives 3, which still counts as in time.
          const int days = (static_cast<int16_t>(today - r.LoanDay)) & 0xFF;
          Warn(file, rec, "LoanDay", DayWords(r.LoanDay) + " lies after today, " + DayWords(today),
               "the bank counts " + Num(days) + " days since the loan and " +
                   (days > 3 ? "charges the 50000-crystal penalty every day"
                             : "charges interest, " + Num(3 - days) + " days left"));
        }
      }

      // Money.
      if (r.BankBalance < 0)
        Warn(file, rec, "BankBalance", Num(r.BankBalance) + " is negative",
             "the bank pays no interest on it");
      else if (r.BankBalance > kMoneyCeiling)
        Warn(file, rec, "BankBalance", Num(r.BankBalance) + " is above the ceiling of 1000000",
             "the next daily run pays interest and sets it back to 1000000");
      if (r.LoanBalance < 0)
        Warn(file, rec, "LoanBalance", Num(r.LoanBalance) + " is negative",
             "the bank charges nothing on it");
      else if (r.LoanBalance > kMoneyCeiling)
        Warn(file, rec, "LoanBalance", Num(r.LoanBalance) + " is above the ceiling of 1000000",
             "the next daily run charges it and sets it back to 1000000");
    }
  }

  void Prison() {
    const std::string cellsFile(kPrisonFile);
    // Filled by the first loop with the first cell of each inmate, then used by the second to find
    // players marked as held whom no cell holds.
    std::map<std::string, uint32_t> cellOf;
    for (const auto& c : g_.Cells) {
      const std::string rec = "cell " + Num(c.Number);
      Length(cellsFile, rec, "Prisoner", c.Record.Prisoner);
      // Cell 1 has the letter 64 + 1 = 65, which is A, cell 2 has B, and so on. An empty cell must
      // carry its letter too, so this comes before the test for an inmate.
      const uint8_t letter = static_cast<uint8_t>(64 + c.Number);
      if (c.Record.CellLetter != letter)
        Warn(cellsFile, rec, "CellLetter",
             Quote(std::string(1, static_cast<char>(c.Record.CellLetter))) +
                 " where the cell's letter is " + Quote(std::string(1, static_cast<char>(letter))),
             "the programs carry it as it is");
      if (c.Record.Prisoner.Empty()) continue;
      const std::string inmate = c.Record.Prisoner.Text();
      // A second cell with the same name is reported once, as a double. The search for its player
      // is skipped, since the first cell has already had it.
      if (auto [it, fresh] = cellOf.emplace(inmate, c.Number); !fresh) {
        Warn(cellsFile, rec, "Prisoner",
             Quote(inmate) + " is held in cell " + Num(it->second) + " too",
             "this cell stays taken: the kidnapping uses the next free one");
        continue;
      }
      const PlayerSlot* player = nullptr;
      for (const PlayerSlot* s : g_.Players())
        if (s->Record.Name.Text() == inmate) {
          player = s;
          break;
        }
      // Without a readable user file the list of players says nothing about who exists, and each
      // inmate would be called unknown. His cell has been noted in cellOf by now, so nothing is
      // lost for the second loop.
      if (!g_.UserFile.Readable()) continue;
      if (!player)
        Warn(cellsFile, rec, "Prisoner", Quote(inmate) + " is no player of USERFILE.QZ",
             "the cell stays taken: the kidnapping uses the next free one");
      else if (player->Record.InPrison == 0)
        Warn(cellsFile, rec, "Prisoner",
             Quote(inmate) + " (slot " + Num(player->Slot) + ") is not held: his InPrison is 0",
             "the cell stays taken: the kidnapping uses the next free one");
    }
    // The same care the other way round: without the cells, each player in prison would seem to
    // have none.
    if (!g_.PrisonFile.Readable()) return;
    for (const PlayerSlot* s : g_.Players()) {
      if (s->Record.InPrison == 0) continue;
      const std::string name = s->Record.Name.Text();
      if (cellOf.count(name) == 0)
        Error(std::string(kUserFile), "slot " + Num(s->Slot), "InPrison",
              "the player " + Quote(name) + " is held, but no cell of PRISON.QZ holds him",
              "no cell gives him a release day");
    }
  }

  void World() {
    const std::string nukem(kNukemFile);
    if (!g_.Nukem.empty()) {
      // Record 0 is Nukem himself and the records from 1 on are thumpers, so he is checked apart
      // from the loop below.
      const NukemSlot& n = g_.Nukem[0];
      if (n.State != kNukemState)
        Warn(nukem, "record 0", "State", Num(n.State) + " where Nukem's is 4",
             "MAINTQZ never reads or changes it");
      if (!OnMapLevel(n.Level) || !OnMapX(n.X) || !OnMapY(n.Y))
        Warn(nukem, "record 0", "",
             "Nukem stands off the map, at X " + Num(n.X) + ", Y " + Num(n.Y) + ", level " +
                 Num(n.Level),
             "MAINTQZ measures his way to the thumpers from there");
    }
    // 0 can stand for "none yet", because the loop starts at record 1.
    int firstEmpty = 0;
    bool reportedGap = false;
    for (size_t i = 1; i < g_.Nukem.size(); ++i) {
      const NukemSlot& t = g_.Nukem[i];
      const std::string rec = "record " + Num(static_cast<int64_t>(i));
      // Empty means that the whole record is zero. A record with State 0 but a place in it is not
      // empty, and is reported further down.
      const bool empty = t == NukemSlot{};
      if (empty) {
        if (firstEmpty == 0) firstEmpty = static_cast<int>(i);
        continue;
      }
      // The gap is reported once, at the first record in use behind it. With records 1, 3 and 4 in
      // use and 2 empty, only record 3 gets the warning. The record's other checks still follow.
      if (firstEmpty != 0 && !reportedGap) {
        Warn(nukem, rec, "", "a thumper slot in use after the empty slot " + Num(firstEmpty),
             "Nukem still finds it; the game keeps the thumpers packed at the front");
        reportedGap = true;
      }
      if (t.State == 0) {
        Warn(nukem, rec, "State",
             "0 marks an empty slot, yet it holds X " + Num(t.X) + ", Y " + Num(t.Y) + ", level " +
                 Num(t.Level),
             "Nukem passes it over");
        continue;
      }
      if (t.State != kThumperStanding) {
        Warn(nukem, rec, "State",
             Num(t.State) + ": neither a standing thumper (1) nor an empty slot (0)",
             "Nukem passes it over");
        continue;
      }
      // A zero X or Y is taken apart from other places off the map, because Nukem passes over such
      // a thumper but may walk to the others. A level of 0 falls in the second case.
      if (t.X == 0 || t.Y == 0)
        Warn(nukem, rec, "",
             "a standing thumper without a position (X " + Num(t.X) + ", Y " + Num(t.Y) + ")",
             "Nukem passes it over");
      else if (!OnMapX(t.X) || !OnMapY(t.Y) || !OnMapLevel(t.Level))
        Warn(nukem, rec, "",
             "a thumper off the map, at X " + Num(t.X) + ", Y " + Num(t.Y) + ", level " +
                 Num(t.Level),
             "Nukem may go there");
    }

    if (!g_.Ship) return;
    const ShipState& s = *g_.Ship;
    const std::string ship(kShipFile);
    auto cyclone = [&](int n, uint8_t x, uint8_t y, uint8_t level) {
      const std::string where =
          "cyclone " + Num(n) + " at X " + Num(x) + ", Y " + Num(y) + ", level " + Num(level);
      // Values too high are tested before zeros, since only they make the daily run write its
      // warning to the log. A cyclone at X 0 and Y 31 therefore counts as off the map.
      if (x > kMapWidth || y > kMapHeight || level > kMapLevels)
        Warn(ship, "", "Cyclone" + Num(n), where + " is off the map",
             "the next daily run logs \"WARNING !!  Cyclone" + Num(n) +
                 " has went off the Map !!\" and sets it down afresh");
      else if (x == 0 || y == 0 || level == 0)
        Warn(ship, "", "Cyclone" + Num(n), where + " has no place on a map",
             "the next daily run sets it down afresh");
    };
    cyclone(1, s.Cyclone1X, s.Cyclone1Y, s.Cyclone1Level);
    cyclone(2, s.Cyclone2X, s.Cyclone2Y, s.Cyclone2Level);
    if (!OnMapX(s.ShipX) || !OnMapY(s.ShipY))
      Warn(ship, "", "ShipX",
           "the ship's place, X " + Num(s.ShipX) + ", Y " + Num(s.ShipY) + ", is off the map",
           "MAINTQZ carries it unchanged");
    // The stamp is only a day of the month, so 1 to 31 is all that can be checked. A value outside
    // matches no day, and the maintenance would run each time.
    if (s.LastMaintDay == 0 || s.LastMaintDay > 31)
      Warn(ship, "", "LastMaintDay", Num(s.LastMaintDay) + " is no day of a month",
           "every MAINTQZ run does the daily maintenance until a complete run stamps the day");
  }

  void Inform() {
    const std::string file(kInformFile);
    // With no InformNextSlot to look at there is nothing to test here, and the file's size check
    // reports why.
    if (g_.InformNextSlot && (*g_.InformNextSlot < 1 || *g_.InformNextSlot > 100))
      Error(file, "record 0", "Kind",
            "InformNextSlot " + Num(*g_.InformNextSlot) + " is outside 1 to 100",
            "MAINTQZ posts its next notice into slot 1");
    for (const auto& n : g_.Notices)
      Length(file, "record " + Num(n.Number), "Recipient", n.Record.Recipient);
  }

  void Frontier() {
    const FileRead& f = g_.FrontierFile;
    const std::string name(kFrontierFile);
    if (!f.Exists) {
      Warn(name, "", "", "missing", "the next daily run creates it");
      return;
    }
    if (Unreadable(f, "every daily run ends with this run-time error")) return;
    // A Ctrl-Z as the last byte hides nothing, so it is not reported. In 500 bytes with a Ctrl-Z
    // at byte 449, the bytes hidden are 500 - 449 - 1 = 50.
    if (g_.NewsCtrlZAt && *g_.NewsCtrlZAt + 1 < f.Bytes.size())
      Warn(name, "", "",
           "a Ctrl-Z at byte " + Num(static_cast<int64_t>(*g_.NewsCtrlZAt)) + " hides the " +
               Num(static_cast<int64_t>(f.Bytes.size() - *g_.NewsCtrlZAt - 1)) + " bytes after it",
           "the programs read the log only up to it, and the next daily cut drops what follows");
    // Size is that of the file and Limit how much of it is shown, so a longer log is checked and
    // displayed in part only.
    if (f.Size > f.Limit)
      Warn(name, "", "",
           Num(static_cast<int64_t>(f.Size)) + " bytes; QZVIEW shows its first " +
               Num(static_cast<int64_t>(f.Limit)),
           "the next daily run cuts it back to its last 100 lines");
  }

  const GameState& g_;
  std::vector<Finding> out_;
};

}  // namespace

std::vector<Finding> CheckGame(const GameState& g) { return Checker(g).Run(); }

const char* SeverityName(Severity s) { return s == Severity::Error ? "error" : "warning"; }

// Joins the parts that are not empty, so a finding about a whole file has no stray commas. A full
// one reads "error: USERFILE.QZ, slot 3, InPrison: problem; consequence." with the full stop added
// here, so the texts themselves carry none.
std::string FindingLine(const Finding& f) {
  std::string line = SeverityName(f.Level);
  line += ": ";
  line += f.File;
  if (!f.Record.empty()) line += ", " + f.Record;
  if (!f.Field.empty()) line += ", " + f.Field;
  line += ": " + f.Problem;
  if (!f.Consequence.empty()) line += "; " + f.Consequence;
  line += ".";
  return line;
}

int CheckExitStatus(const std::vector<Finding>& findings) {
  int status = 0;
  // The highest level found decides: 0 with no findings, 1 with warnings alone, 2 as soon as there
  // is one error, whatever their order.
  for (const Finding& f : findings) status = std::max(status, f.Level == Severity::Error ? 2 : 1);
  return status;
}

// Gives words and number together, such as "access denied (run-time error 5)". A code that is not
// listed is called a failure, and its number still tells which one it was.
std::string RunTimeErrorWords(uint16_t code) {
  std::string words;
  switch (code) {
    case kErrFileNotFound: words = "not found"; break;
    case kErrPathNotFound: words = "path not found"; break;
    case kErrTooManyFiles: words = "too many open files"; break;
    case kErrAccessDenied: words = "access denied"; break;
    case kErrReadPastEnd: words = "read past the end"; break;
    case kErrDiskWrite: words = "disk write error"; break;
    case kErrWriteProtected: words = "disk is write protected"; break;
    case kErrDriveNotReady: words = "drive not ready"; break;
    case kErrDeviceIo: words = "the device reports an input or output error"; break;
    case kErrHeapOverflow: words = "out of memory"; break;
    default: words = "failure"; break;
  }
  return words + " (run-time error " + std::to_string(code) + ")";
}

}  // namespace qz
