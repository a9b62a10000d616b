#include "player/change.h"

#include <algorithm>
#include <cstdio>

#include "gamedata/names.h"

namespace qz {

void GameChange::SetPlayer(uint32_t slot, const PlayerRecord& r) {
  const auto image = EncodePlayerRecord(r);
  Writes.push_back({kUserFile, kPlayerRecordSize, slot, {image.begin(), image.end()}});
}

void GameChange::SetCell(uint32_t cell, const PrisonCell& c) {
  const auto image = EncodePrisonCell(c);
  Writes.push_back({kPrisonFile, kPrisonCellSize, cell, {image.begin(), image.end()}});
}

std::string ChangeStamp(Platform& p) {
  const ClockReading r = p.clock.Now();
  char text[40];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", r.Year, r.Month, r.Day, r.Hour,
                r.Minute, r.Second);
  return "QZPLAYER " + std::string(text) + ": ";
}

EditSession::EditSession(Platform& p) : p_(p) {}

EditSession::~EditSession() = default;

void EditSession::Commit(const GameChange& change, std::string& log) {
  if (change.Empty()) return;
  began_ = true;
  // One file at a time, in the order of the writes: each record written
  // whole at its place, then the file flushed.
  std::vector<std::string_view> files;
  for (const RecordWrite& w : change.Writes)
    if (std::find(files.begin(), files.end(), w.File) == files.end()) files.push_back(w.File);
  for (std::string_view name : files) {
    const Permissions perms = name == kUserFile ? Permissions::NoOthers : Permissions::Shared;
    uint32_t size = 0;
    for (const RecordWrite& w : change.Writes)
      if (w.File == name) size = w.RecordSize;
    RecordFile f(p_.files, name, size, OpenMode::ReadWrite, perms);
    for (const RecordWrite& w : change.Writes)
      if (w.File == name) f.Write(w.Record, w.Bytes);
    f.Sync();
    f.Close();
  }
  const std::string stamp = ChangeStamp(p_);
  for (const std::string& line : change.Lines) log += stamp + line + "\n";
}

}  // namespace qz
