// The redo journal of a transaction (QZTRANS.JNL), inside the library.
//
// Layout, every number little-endian:
//   "QZTRANS" 0x01                       8 bytes
//   label: u32 length, bytes
//   u32 number of changes, then each:
//     u8 kind (1 write, 2 set length, 3 replace, 4 remove), u8 permissions
//     (0 shared, 1 no others), u16 name length, the name, u64 offset (a
//     write's offset, a set length's length), u64 data length, the data
//   "QZTREND" 0x01, u64 the length of all that comes before the trailer,
//   u32 its CRC-32 (the polynomial of zlib and PNG)   20 bytes
// A journal whose trailer does not match what comes before it was cut short
// before its commit point: none of it was applied.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/files.h"

namespace qz {

struct JournalChange {
  enum Kind : uint8_t { Write = 1, SetLength = 2, Replace = 3, Remove = 4 };
  Kind Kind = Write;
  Permissions Perms = Permissions::Shared;
  std::string Name;
  uint64_t Offset = 0;  // Write: where; SetLength: the length
  std::string Data;     // Write: the bytes; Replace: the whole content
};

struct Journal {
  std::string Label;
  std::vector<JournalChange> Changes;
};

uint32_t Crc32(std::span<const uint8_t> bytes);

std::string EncodeJournal(const Journal& journal);
// nullopt when the bytes are not a whole journal (torn, cut short, damaged).
std::optional<Journal> DecodeJournal(const std::string& bytes);
// The label of a journal that is not whole, when its header is readable.
std::string LabelOfTornJournal(const std::string& bytes);

// Writes the journal and flushes it and its directory entry: when this
// returns, the transaction is committed. A failure on the way removes what
// was written (quietly) and raises.
void WriteJournal(Files& files, const Journal& journal);
// Puts every change in place and flushes it; harmless to repeat.
void ApplyJournal(Files& files, const Journal& journal);
// Removes QZTRANS.JNL and flushes the directory.
void RemoveJournal(Files& files);
// The whole journal file; nullopt when there is none.
std::optional<std::string> ReadJournalFile(Files& files);

// The temporary name a replacement is written under: the base name + ".$$$".
std::string ReplacementTempName(std::string_view name);

}  // namespace qz
