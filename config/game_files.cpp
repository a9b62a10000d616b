// The data-file step after a save: every missing data file is created with
// the content of a new game; an armed reset recreates all of them.
#include <stdexcept>
#include <vector>

#include "config/config_editor.h"
#include "console/toolkit.h"
#include "gamedata/game_records.h"
#include "gamedata/names.h"
#include "gamedata/player_record.h"
#include "gamedata/world_records.h"
#include "platform/keyboard.h"
#include "platform/random.h"

namespace qz {

const std::array<GameFileEntry, kGameFileCount> kGameFiles = {{
    {kMessagesFile, " Creating Messages File        "},
    {kEmail1File, " Creating E-Mail Info File     "},
    {kEmail2File, " Creating E-Mail Message File  "},
    {kFrontierFile, " Creating Frontier-Log File    "},
    {kNukemFile, " Creating Nukem File           "},
    {kItemsFile, " Creating Items File           "},
    {kFameFile, " Creating Hall-of-Fame File    "},
    {kInformFile, " Creating Inform File          "},
    {kPrisonFile, " Creating Prison File          "},
    {kBasesFile, " Creating Bases File           "},
    {kTeamsFile, " Creating Teams File           "},
    {kKrathmorFile, " Creating Krathmor File        "},
    {kUserFile, " Creating Users File           "},
}};

namespace {

constexpr size_t kPasswordLineMax = 80;
constexpr int kPasswordRow = 16;
constexpr int kMismatchRow = 17;

template <size_t N>
std::vector<uint8_t> Image(const std::array<uint8_t, N>& bytes) {
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// The sysop types the password twice, unseen, until both agree.
std::string AskSysopPassword(Platform& p) {
  Screen& s = p.screen;
  for (;;) {
    s.TextColor(kWhite);
    s.GotoXY(1, kPasswordRow);
    s.Write(" Enter the Sysop's password to logon to QZII  => ");
    const std::string first = UpperCaseText(ReadLineHidden(p, kPasswordLineMax));
    s.GotoXY(1, kPasswordRow);
    s.ClrEol();
    s.Write(" Re-enter it again for verification.  => ");
    const std::string second = UpperCaseText(ReadLineHidden(p, kPasswordLineMax));
    if (first == second) {
      s.GotoXY(1, kPasswordRow);
      s.ClrEol();
      s.GotoXY(1, kMismatchRow);
      s.ClrEol();
      return first.substr(0, 10);
    }
    s.GotoXY(1, kMismatchRow);
    s.TextColor(kLightRed);
    s.Write(" PASSWORDS DID NOT MATCH...PLEASE RE-ENTER AGAIN");
  }
}

// Shows the file's line, writes the whole file beside the old one and puts
// it in place with one rename.
void CreateOneFile(Platform& p, size_t index, bool newGameArmed, const GameConfig& config) {
  Screen& s = p.screen;
  const GameFileEntry& entry = kGameFiles[index];
  s.WriteLn();
  s.TextColor(kLightMagenta);
  s.Write(entry.Label);
  Spinner spinner = OpenSpinner(s);
  s.Write(" ");
  s.Write(entry.Name);

  if (entry.Name == kFrontierFile) {
    // The reset notice goes into the new log before it is put in place, so
    // that the log is always either the old one or the new game's whole.
    FileReplacement log(p.files, entry.Name);
    if (newGameArmed) {
      TextWriter w = TextWriter::Into(p.files, log.Handle());
      w.WriteLine("");
      w.WriteLine(kResetNotice);
      w.WriteLine("");
      w.Close();
    }
    log.Commit();
    return;
  }

  const DataFileLayout* layout = FindDataFileLayout(entry.Name);
  // The players' passwords are kept in the clear: owner only, whatever the
  // old file allowed.
  const bool secret = entry.Name == kUserFile;
  FileReplacement file(p.files, entry.Name, layout->RecordSize, {},
                       secret ? Permissions::NoOthers : Permissions::Shared);
  const NukemSlot nukem = entry.Name == kNukemFile ? DrawNewGameNukem(p) : NukemSlot{};
  for (uint32_t n = 0; n < layout->RecordCount; ++n) {
    if (n >= layout->FirstRecord) TurnSpinner(s, spinner);
    std::vector<uint8_t> image;
    if (secret && n == kFirstPlayerSlot) {
      const std::string password = AskSysopPassword(p);
      image = Image(EncodePlayerRecord(
          SysopPlayerRecord(config.SysopHandle, config.SysopRealName, password)));
    } else {
      image = NewGameRecordImage(entry.Name, n, nukem);
    }
    file.Write(static_cast<uint64_t>(n) * layout->RecordSize, image);
  }
  file.Commit();
  if (secret) s.WriteLn();
}

}  // namespace

void CreateGameFiles(Platform& p, bool newGameArmed, const GameConfig& config) {
  Screen& s = p.screen;
  if (newGameArmed) {
    s.TextColor(static_cast<uint8_t>(kLightRed | kBlink));
    s.WriteLn(kResetBanner);
    // Gone for good before the first file of the new game is made: a power
    // cut must not bring the old game's day stamp back into a new game.
    if (p.files.Exists(kShipFile)) {
      p.files.Remove(kShipFile);
      p.files.SyncDirectory(kShipFile);
    }
  }
  for (size_t i = 0; i < kGameFiles.size(); ++i) {
    if (newGameArmed || !p.files.Exists(kGameFiles[i].Name))
      CreateOneFile(p, i, newGameArmed, config);
  }
}

}  // namespace qz
