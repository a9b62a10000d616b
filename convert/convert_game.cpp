#include "convert/convert_game.h"

#include "snapshot/snapshot.h"

#include <array>
#include <cstdio>

#include "console/toolkit.h"
#include "convert/records996.h"
#include "gamedata/game_records.h"
#include "gamedata/names.h"
#include "gamedata/player_record.h"
#include "gamedata/world_records.h"

namespace qz {
namespace {

// A file whose layout changed: its record size and count in both versions
// (the count is the same in both).
struct ChangedFile {
  std::string_view Name;
  uint32_t OldRecordSize;
  uint32_t NewRecordSize;
  uint32_t Records;
  [[nodiscard]] uint64_t OldSize() const { return uint64_t{OldRecordSize} * Records; }
  [[nodiscard]] uint64_t NewSize() const { return uint64_t{NewRecordSize} * Records; }
};

constexpr ChangedFile kBases{kBasesFile, kBaseRecord996Size, kBaseRecordSize, kBaseRecords};
constexpr ChangedFile kUsers{kUserFile, kPlayerRecord996Size, kPlayerRecordSize, kPlayerRecords};
constexpr ChangedFile kFame{kFameFile, kFameRecord996Size, kFameRecordSize, kFameRecords};

enum class Found : uint8_t { Old, New, Missing, OtherSize };

struct Survey {
  Found State = Found::Missing;
  uint64_t Length = 0;
};

Survey Look(Platform& p, const ChangedFile& file) {
  Survey s;
  if (!p.files.Exists(file.Name)) return s;
  RecordFile f(p.files, file.Name, file.OldRecordSize, OpenMode::ReadOnly);
  s.Length = f.Length();
  f.Close();
  if (s.Length == file.OldSize())
    s.State = Found::Old;
  else if (s.Length == file.NewSize())
    s.State = Found::New;
  else
    s.State = Found::OtherSize;
  return s;
}

// Where the failure would have shown in a run that did not look first: the
// open of a missing file, or the read of the first record that a file of
// another size does not hold whole.
ErrorPlace PlaceFor(const ChangedFile& file, const Survey& s) {
  const bool missing = s.State == Found::Missing;
  const auto op = missing ? FileOp::Open : FileOp::Read;
  const uint64_t record = missing ? 0 : s.Length / file.OldRecordSize;
  return FilePlace(file.Name, op, record);
}

// What is wrong with the file, after its name: "is missing; expected ...".
std::string Fault(const ChangedFile& file, const Survey& s) {
  std::string text;
  if (s.State == Found::Missing)
    text = "is missing";
  else
    text = "is " + std::to_string(s.Length) + " bytes long";
  return text + "; expected " + std::to_string(file.OldSize()) + " (.996) or " +
         std::to_string(file.NewSize()) + " (.997) bytes";
}

std::string Explain(const ChangedFile& file, const Survey& s) {
  return std::string(file.Name) + " " + Fault(file, s) + ".";
}

// ---- The screen line of one step.

void WriteLabel(Platform& p, std::string_view label) {
  p.screen.TextColor(kLightGreen);
  p.screen.Write(label);
  p.screen.TextColor(kLightCyan);
}

Spinner BeginStep(Platform& p, std::string_view label) {
  WriteLabel(p, label);
  p.screen.Write("Converting...");
  Spinner line = OpenSpinner(p.screen);
  p.screen.Flush();
  return line;
}

void Turn(Platform& p, Spinner& line) {
  TurnSpinner(p.screen, line);
  p.screen.Flush();
}

void EndStep(Platform& p) {
  p.screen.WriteLn();
  p.screen.Flush();
}

void SkipStep(Platform& p, std::string_view label) {
  WriteLabel(p, label);
  p.screen.WriteLn(kAlreadyConverted);
  p.screen.Flush();
}

// ---- The five steps.

void ConvertBases(Platform& p) {
  Spinner line = BeginStep(p, kBasesLabel);
  RecordFile old(p.files, kBasesFile, kBaseRecord996Size, OpenMode::ReadOnly);
  FileReplacement out(p.files, kBasesFile, kBaseRecordSize, kNewBasesFile);
  out.Write(0, std::array<uint8_t, kBaseRecordSize>{});  // placeholder record 0
  std::array<uint8_t, kBaseRecord996Size> buf{};
  for (uint32_t n = 1; n < kBaseRecords; ++n) {
    Turn(p, line);
    old.Read(n, buf);
    const BaseRecord base = ConvertBaseRecord(DecodeBaseRecord996(buf));
    out.Write(uint64_t{n} * kBaseRecordSize, EncodeBaseRecord(base));
  }
  old.Close();
  out.Commit();
  EndStep(p);
}

void PlaceNukemAnew(Platform& p) {
  Spinner line = BeginStep(p, kNukemLabel);
  const NukemSlot nukem = DrawNewGameNukem(p);
  FileReplacement out(p.files, kNukemFile, kNukemSlotSize, kNewNukemFile);
  for (uint32_t n = 0; n < kNukemRecords; ++n) {
    Turn(p, line);
    out.Write(uint64_t{n} * kNukemSlotSize, NewGameRecordImage(kNukemFile, n, nukem));
  }
  out.Commit();
  EndStep(p);
}

void ConvertUsers(Platform& p) {
  Spinner line = BeginStep(p, kUsersLabel);
  RecordFile old(p.files, kUserFile, kPlayerRecord996Size, OpenMode::ReadOnly);
  // The players' passwords are in it, in the clear: like every USERFILE.QZ
  // these programs write, the new file is readable and writable by its owner
  // only, whatever the old file allowed.
  FileReplacement out(p.files, kUserFile, kPlayerRecordSize, kNewUsersFile, Permissions::NoOthers);
  out.Write(0, std::array<uint8_t, kPlayerRecordSize>{});  // placeholder record 0
  std::array<uint8_t, kPlayerRecord996Size> buf{};
  for (uint32_t n = kFirstPlayerSlot; n <= kLastPlayerSlot; ++n) {
    Turn(p, line);
    old.Read(n, buf);
    const PlayerRecord player = ConvertPlayerRecord(DecodePlayerRecord996(buf));
    out.Write(uint64_t{n} * kPlayerRecordSize, EncodePlayerRecord(player));
  }
  old.Close();
  out.Commit();
  EndStep(p);
}

void DeleteShip(Platform& p) {
  Spinner line = BeginStep(p, kShipLabel);
  Turn(p, line);
  // Without a SHIP.QZ there is nothing to delete: the maintenance program
  // makes one either way. The deletion is on the disk before the next step.
  if (p.files.Exists(kShipFile)) {
    p.files.Remove(kShipFile);
    p.files.SyncDirectory(kShipFile);
  }
  EndStep(p);
}

void ConvertFame(Platform& p) {
  Spinner line = BeginStep(p, kFameLabel);
  RecordFile old(p.files, kFameFile, kFameRecord996Size, OpenMode::ReadOnly);
  FileReplacement out(p.files, kFameFile, kFameRecordSize, kNewFameFile);
  Turn(p, line);
  std::array<uint8_t, kFameRecord996Size> buf{};
  old.Read(0, buf);
  const FameRecord fame = ConvertFameRecord(DecodeFameRecord996(buf));
  out.Write(0, EncodeFameRecord(fame));
  old.Close();
  out.Commit();
  EndStep(p);
}

}  // namespace

void ConvertGame(Platform& p, std::string* warnings) {
  Screen& s = p.screen;
  s.ClrScr();
  s.TextColor(kYellow);
  s.WriteLn(kConvertTitle);
  s.WriteLn();

  // Look at all three files before anything is changed.
  const std::array<const ChangedFile*, 3> files{&kBases, &kUsers, &kFame};
  std::array<Survey, 3> found{};
  for (size_t i = 0; i < files.size(); ++i) found[i] = Look(p, *files[i]);

  const ChangedFile* firstBad = nullptr;
  Survey firstBadSurvey;
  bool anyOld = false;
  for (size_t i = 0; i < files.size(); ++i) {
    const Survey& f = found[i];
    if (f.State == Found::Old) anyOld = true;
    if (f.State == Found::Missing || f.State == Found::OtherSize) {
      if (firstBad == nullptr) {
        firstBad = files[i];
        firstBadSurvey = f;
      }
    }
  }
  if (firstBad != nullptr) {
    s.TextColor(kLightRed);
    for (size_t i = 0; i < files.size(); ++i)
      if (found[i].State == Found::Missing || found[i].State == Found::OtherSize)
        s.WriteLn(Explain(*files[i], found[i]));
    s.WriteLn(kNothingConverted);
    s.TextColor(kCyan);
    const uint16_t code =
        firstBadSurvey.State == Found::Missing ? kErrFileNotFound : kErrReadPastEnd;
    RaiseRunTimeError(code, PlaceFor(*firstBad, firstBadSurvey), std::string(firstBad->Name),
                      "cannot convert", Fault(*firstBad, firstBadSurvey));
  }
  if (!anyOld) {
    // Converted by an earlier run: there is nothing to do, and that is a
    // success (the .997 files must not be read as .996 records).
    s.TextColor(kLightGreen);
    s.WriteLn(kNothingToConvert);
    s.WriteLn(kNothingChanged);
    s.TextColor(kCyan);
    s.Flush();
    return;
  }

  // The game as it was, before the first file is converted.
  const SnapshotResult kept = TakeSnapshot(p, kKindConvert, "QZCONV");
  if (warnings) *warnings += kept.Warning;

  if (found[0].State == Found::Old)
    ConvertBases(p);
  else
    SkipStep(p, kBasesLabel);
  PlaceNukemAnew(p);
  if (found[1].State == Found::Old)
    ConvertUsers(p);
  else
    SkipStep(p, kUsersLabel);
  DeleteShip(p);
  if (found[2].State == Found::Old)
    ConvertFame(p);
  else
    SkipStep(p, kFameLabel);

  s.WriteLn();
  s.WriteLn();
  s.TextColor(kCyan);
  s.WriteLn(kConversionCompleted);
  s.WriteLn();
  s.Flush();
}

}  // namespace qz
