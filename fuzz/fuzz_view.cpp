// QZVIEW's readers on a damaged game: LoadGame, CheckGame, the JSON document,
// every page as plain text and on the screen, and the browser's keys, all
// through ReadOnlyFiles on a small game the input has damaged. The game
// starts sound (the configuration, five levels with the prison on level 3,
// PRISON.MAP, the players, NUKEM.QZ, SHIP.QZ, PRISON.QZ, INFORM.QZ,
// MESSAGES.QZ, FRONTIER.QZ), so that the readers get deep; the input then
// overwrites, cuts, drops, replaces or lengthens its files.
//
// Checked on every input:
// - nothing raises: a damaged file is a finding, never an end of the run
//   (and any attempt to change a file would throw from ReadOnlyFiles);
// - every file is as it was, none appeared, none is left open;
// - the JSON document is valid (it parses back) with schema version 1, and
//   its check status is the one --check gives: 2 with an error, 1 with
//   warnings only, 0 with none;
// - the screen's last cell is never written (it would scroll the screen).
//
// Input:
//   byte 0  bit 0 MultiNode; bit 1 a QZNODE.DAT; bit 2 no SHIP.QZ; bits 3-5
//           the page the keys start on
//   bytes 1-3  the clock: year 1985 + b % 100, month, day
//   then edits until the input ends: one byte, the file (low four bits,
//   modulo 15) and the kind (high four bits, modulo 5), and its operands
//   (numbers little end first):
//     0 offset (2), length (1), bytes: overwrite (may lengthen the file)
//     1 offset (2): cut the file there
//     2 drop the file
//     3 length (2), bytes: the whole content (creates a missing file)
//     4 length (1), bytes: append
//   Offsets are taken modulo the file's length + 1. The last edit's bytes
//   also serve as keys for the browser.
#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "fuzz/fuzz_env.h"
#include "gamedata/game_records.h"
#include "gamedata/map_level.h"
#include "gamedata/player_record.h"
#include "gamedata/world_records.h"
#include "view/browser.h"
#include "view/check.h"
#include "view/json_out.h"
#include "view/pages.h"
#include "view/qzview.h"
#include "view/read_only_files.h"

namespace {

using qz::fuzz::Env;

constexpr const char* kNames[15] = {"QZCONFIG.DAT", "USERFILE.QZ", "NUKEM.QZ",    "SHIP.QZ",
                                    "PRISON.QZ",    "INFORM.QZ",   "MESSAGES.QZ", "FRONTIER.QZ",
                                    "ZAVERUS.MP1",  "ZAVERUS.MP2", "ZAVERUS.MP3", "ZAVERUS.MP4",
                                    "ZAVERUS.MP5",  "PRISON.MAP",  "QZNODE.DAT"};

template <size_t N>
std::string AsString(const std::array<uint8_t, N>& a) {
  return std::string(reinterpret_cast<const char*>(a.data()), N);
}

std::map<int, std::string> SoundGame(uint8_t flags) {
  std::map<int, std::string> dir;
  const char* multi = (flags & 1) ? "Y" : "N";
  dir[0] = std::string("D\r\n4\r\nZZEXON\r\nZZEXLIA\r\n30\r\nZAVERUS\r\n32\r\nN\r\n") + multi +
           "\r\nSYSOP\r\nUNKNOWN\r\n0\r\nTOPTENC.BUL\r\nTOPTENA.BUL\r\n";
  std::string users;
  for (uint32_t slot = 0; slot < qz::kPlayerRecords; ++slot) {
    qz::PlayerRecord r = qz::NewGamePlayerRecord();
    if (slot >= 1 && slot <= 6) {
      r.Name.Set("PLAYER " + std::to_string(slot));
      r.Race.Set("Savian");
      r.Level = static_cast<uint8_t>(slot);
      r.HitPoints = static_cast<int16_t>(slot == 3 ? -10 : 20);
      r.MapLevel = static_cast<uint8_t>(slot == 4 ? 7 : slot % 6);
      r.MapX = 5, r.MapY = 6;
      r.InPrison = slot == 4 ? 1 : 0;
      r.BankBalance = 1000 * static_cast<int32_t>(slot);
      r.LoanBalance = slot == 2 ? 500 : 0;
      r.LoanDay = 880;
      r.SetLastPlayDay(885);
    }
    users += AsString(qz::EncodePlayerRecord(r));
  }
  dir[1] = users;
  std::string nukem = AsString(qz::EncodeNukemSlot({4, 12, 15, 2}));
  nukem += AsString(qz::EncodeNukemSlot({1, 3, 4, 2}));
  for (uint32_t i = 2; i < qz::kNukemRecords; ++i) nukem += AsString(qz::EncodeNukemSlot({}));
  dir[2] = nukem;
  if (!(flags & 4)) dir[3] = AsString(qz::EncodeShipState({5, 6, 1, 7, 8, 5, 9, 10, 0, 3}));
  std::string prison(qz::kPrisonCellSize, '\0');
  for (uint32_t n = 1; n <= qz::kPrisonCells; ++n) {
    qz::PrisonCell c = qz::NewGamePrisonCell(n);
    if (n == 1) c.Prisoner.Set("PLAYER 4"), c.ReleaseDay = 890;
    prison += AsString(qz::EncodePrisonCell(c));
  }
  dir[4] = prison;
  std::string inform;
  for (uint32_t i = 0; i < qz::kInformRecords; ++i) {
    qz::InformRecord r = qz::NewGameInformRecord();
    if (i == 0) r.Kind = 99;
    if (i >= 98 || (i >= 1 && i <= 2))
      r.Recipient.Set("PLAYER 2"), r.Kind = 13, r.Stamp.Set("6/9/92  9:05");
    inform += AsString(qz::EncodeInformRecord(r));
  }
  dir[5] = inform;
  std::string messages(qz::kMessageRecordSize, '\0');
  for (uint32_t i = 1; i < qz::kMessageRecords; ++i) {
    qz::MessageRecord m = qz::NewGameMessageRecord();
    if (i == 1) m.Stamp.Set("6/10/92  9:01"), m.From.Set("Hydrites"), m.Lines[1].Set("Gawd!");
    messages += AsString(qz::EncodeMessageRecord(m));
  }
  dir[6] = messages;
  dir[7] = "one\r\ntwo\r\n";
  for (int level = 1; level <= 5; ++level) {
    std::string cells(qz::kMapCells, static_cast<char>(level + 1));
    if (level == 3) cells[200] = static_cast<char>(qz::kPrisonCode);
    dir[7 + level] = cells;
  }
  dir[13] = std::string(qz::kMapCells, '\x07');
  if (flags & 2) dir[14] = "Krathmor is locking the door.\r\n";
  return dir;
}

uint32_t Take(const uint8_t*& p, const uint8_t* end, int bytes) {
  uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= static_cast<uint32_t>(p < end ? *p++ : 0) << (8 * i);
  return v;
}

std::string TakeBytes(const uint8_t*& p, const uint8_t* end, size_t n) {
  std::string out;
  while (n-- > 0 && p < end) out.push_back(static_cast<char>(*p++));
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return -1;
  const uint8_t* p = data;
  const uint8_t* end = data + size;
  const uint8_t flags = *p++;
  const uint16_t year = static_cast<uint16_t>(1985 + *p++ % 100);
  const uint16_t month = static_cast<uint16_t>(1 + *p++ % 12);
  const uint16_t day = static_cast<uint16_t>(1 + *p++ % 28);

  std::map<int, std::string> dir = SoundGame(flags);
  std::string keys;
  while (p < end) {
    const uint8_t op = *p++;
    const int file = (op & 15) % 15;
    const int kind = (op >> 4) % 5;
    std::string& f = dir[file];
    switch (kind) {
      case 0: {
        const size_t at = Take(p, end, 2) % (f.size() + 1);
        const std::string bytes = TakeBytes(p, end, Take(p, end, 1));
        if (f.size() < at + bytes.size()) f.resize(at + bytes.size());
        f.replace(at, bytes.size(), bytes);
        keys = bytes;
        break;
      }
      case 1: f.resize(Take(p, end, 2) % (f.size() + 1)); break;
      case 2: dir.erase(file); break;
      case 3:
        f = TakeBytes(p, end, Take(p, end, 2));
        keys = f;
        break;
      default: {
        const std::string bytes = TakeBytes(p, end, Take(p, end, 1));
        f += bytes;
        keys = bytes;
        break;
      }
    }
  }

  Env& env = Env::Get();
  env.Clear();
  for (const auto& [file, bytes] : dir) env.Put(kNames[file], bytes);
  const std::vector<std::string> namesBefore = env.Names();

  qz::ReadOnlyFiles readOnly(env.P().files);
  qz::VirtualClock clock({9, 5, 0, 0, year, month, day, 0});
  qz::ScriptedRandom random;
  qz::Screen screen;
  qz::ScriptedKeyboard keyboard;
  qz::Platform platform{readOnly, clock, random, screen, keyboard};

  const qz::GameState g = qz::LoadGame(platform);
  const std::vector<qz::Finding> findings = qz::CheckGame(g);
  bool error = false;
  for (const qz::Finding& f : findings) error |= f.Level == qz::Severity::Error;
  const int status = qz::CheckExitStatus(findings);
  QZ_FUZZ_CHECK(status == (error              ? 2
                           : findings.empty() ? 0
                                              : 1),
                "check status " + std::to_string(status));

  const std::string text = qz::GameJson(g, findings).dump();
  const auto doc = nlohmann::json::parse(text, nullptr, false);
  QZ_FUZZ_CHECK(!doc.is_discarded(), "the JSON does not parse back");
  QZ_FUZZ_CHECK(doc["schema_version"] == qz::kJsonSchemaVersion, "schema version");
  QZ_FUZZ_CHECK(doc["check"]["status"] == status, "the JSON's check status differs from --check's");
  const auto& sections = qz::JsonSections();
  (void)qz::GameJson(g, findings, sections[(flags >> 3) % sections.size()]).dump();

  std::string out, err;
  QZ_FUZZ_CHECK(qz::RunView(platform, qz::ParseViewCommand(std::vector<std::string>{"--plain"}),
                            out, err) == 0,
                "the plain pages: " + err);
  for (const qz::PlayerSlot* s : g.Players())
    out += qz::PlainText(qz::PlayerPage(g, *s, qz::Width::Plain));

  qz::BrowserState st = qz::StartOn(static_cast<qz::PageId>(1 + (flags >> 3) % qz::kPageCount));
  for (int i = 1; i <= qz::kPrisonMapIndex; ++i) {
    st.MapIndex = i;
    qz::DrawBrowser(screen, g, findings, st);
  }
  for (size_t i = 0; i < keys.size() && i < 64 && !st.Done; ++i) {
    const uint8_t k = static_cast<uint8_t>(keys[i]);
    if (k == 0 && i + 1 < keys.size()) {
      qz::BrowserKey(st, g, findings, static_cast<uint8_t>(keys[++i]), true);
    } else {
      qz::BrowserKey(st, g, findings, k, false);
    }
    qz::DrawBrowser(screen, g, findings, st);
    QZ_FUZZ_CHECK(screen.At(qz::Screen::kColumns, qz::Screen::kRows).Char == ' ',
                  "the last cell was written");
  }
  for (const qz::PlayerSlot* s : g.Players()) {
    st = qz::StartOn(qz::PageId::Players);
    st.OpenSlot = s->Slot;
    qz::DrawBrowser(screen, g, findings, st);
  }

  QZ_FUZZ_CHECK(env.Names() == namesBefore, "a file came or went");
  for (const auto& [file, bytes] : dir)
    QZ_FUZZ_CHECK(env.Read(kNames[file]) == bytes, std::string(kNames[file]) + " changed");
  QZ_FUZZ_CHECK(env.OpenHandles() == 0, "a file was left open");
  return 0;
}
