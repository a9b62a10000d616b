// How QZPLAYER changes a game: the whole records a command writes, put in
// place through the Files seam as one transaction, with a line for each
// change that standard error shows with a time stamp.
#pragma once

#include <cstdint>
#include <memory>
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
  [[nodiscard]] bool Empty() const { return Writes.empty(); }
};

// The command's hold on the game, from before it reads the records it
// changes until after they are written: the node lock when the board is
// multi-node (QZCONFIG.DAT's line 9), the run lock, and what an interrupted
// run left settled (each said on `err`). Another run holding either lock
// ends the command with status kPlayerStatusBusy. Both locks go when the
// session ends.
class EditSession {
 public:
  EditSession(Platform& p, std::string& err);
  ~EditSession();
  EditSession(const EditSession&) = delete;
  EditSession& operator=(const EditSession&) = delete;

  // Keeps the game as a snapshot of kind "player" (a failure is a warning
  // on `err`; the change goes on), then writes the change's records as one
  // transaction named `label`: when Commit returns they are on the disk, and
  // a failure or a power cut on the way leaves the old records or the new
  // ones, never a mix. Then adds the change's lines, stamped with the time,
  // to `err`. Nothing at all when the change is empty.
  void Commit(const GameChange& change, const std::string& label);
  // After the command ended early: what it left of its change, as the end
  // of a sentence: "; nothing was changed", "; the change was made" (it
  // failed after its last write), or that the change waits whole in the
  // journal for the next program to finish it.
  std::string WhatWasLeft();

 private:
  struct Locks;
  Platform& p_;
  std::string& err_;
  std::unique_ptr<Locks> locks_;
  bool began_ = false;
  std::vector<RecordWrite> writes_;  // the change that began
};

// "QZPLAYER 1992-06-10 09:05:00: " for the clock's reading now.
std::string ChangeStamp(Platform& p);

}  // namespace qz
