// How QZPLAYER changes a game: the whole records a command writes, put in
// place through the Files seam, with a line for each change that standard
// error shows with a time stamp. A session holds the game for the command
// from before it reads the records it changes until after they are written.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "gamedata/player_record.h"
#include "gamedata/world_records.h"
#include "platform/platform.h"

namespace qz {

struct RecordWrite {
  std::string_view File;  // USERFILE.QZ or PRISON.QZ
  uint32_t RecordSize = 0;
  uint32_t Record = 0;
  std::vector<uint8_t> Bytes;  // the whole record
};

struct GameChange {
  std::vector<RecordWrite> Writes;  // in the order they are made
  std::vector<std::string> Lines;   // what changed, one sentence each (UTF-8, no password)

  void SetPlayer(uint32_t slot, const PlayerRecord& r);
  void SetCell(uint32_t cell, const PrisonCell& c);
  bool Empty() const { return Writes.empty(); }
};

// The command's hold on the game, for the time it reads and changes it.
class EditSession {
 public:
  explicit EditSession(Platform& p);
  ~EditSession();
  EditSession(const EditSession&) = delete;
  EditSession& operator=(const EditSession&) = delete;

  // Writes the change's records, each file's flushed to the disk, and adds
  // its lines, stamped with the time of the change, to `log`. Nothing when
  // the change is empty.
  void Commit(const GameChange& change, std::string& log);
  // Whether a change has begun to reach the files (a run stopped after it
  // may have changed some).
  bool Began() const { return began_; }

 private:
  Platform& p_;
  bool began_ = false;
};

// "QZPLAYER 1992-06-10 09:05:00: " for the clock's reading now.
std::string ChangeStamp(Platform& p);

}  // namespace qz
