/*
 * Builds the data files of a .996 game as byte images and, beside them, the .997 images a
 * conversion has to give. The expected side is made straight from the old images with tables of
 * offsets, not by the record codecs, so a wrong offset there is not repeated here. The old images
 * come from arithmetic on slot and offset alone, so each call gives the same bytes, and an
 * expected file can rebuild its source instead of being handed it. One writer lists the game's
 * files and serves both a directory and a test platform.
 */
#include "convert/testing/game996.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>

namespace qz::testing996 {
namespace {

// Values run from 1 to 251, so a filled byte can't be mistaken for a cleared one. As 251 is prime
// and a record is shorter than that, no two offsets of one slot share a value, and a field read
// one byte off shows.
uint8_t PlayerByte(uint32_t slot, size_t i) {
  return static_cast<uint8_t>(1 + (i * 7 + slot * 29) % 251);
}
uint8_t BaseByte(uint32_t record, size_t i) {
  return static_cast<uint8_t>(1 + (i * 11 + record * 5) % 251);
}
// The 972-byte record is longer than the cycle, so values repeat every 251 bytes.
uint8_t FameByte(size_t i) { return static_cast<uint8_t>(1 + (i * 13 + 3) % 251); }

// A text carried into a new image: the length byte and that many
// characters; the bytes after them zero.
void PutText(std::string& out, const std::string& in, const Carry& c) {
  const auto len = static_cast<uint8_t>(in[c.Old]);
  out[c.New] = static_cast<char>(len);
  // With length 3 in a field of 10, characters 1 to 3 are copied and 4 to 10 become zero, although
  // the old image holds pattern bytes there. The length must not exceed the field's capacity.
  for (size_t k = 1; k <= c.Len; ++k) out[c.New + k] = k <= len ? in[c.Old + k] : '\0';
}

void PutBytes(std::string& out, const std::string& in, const Carry& c) {
  for (size_t k = 0; k < c.Len; ++k) out[c.New + k] = in[c.Old + k];
}

const std::vector<Carry>& BaseTexts() {
  static const std::vector<Carry> t{{0, 0, 20}, {29, 29, 2}, {32, 32, 20}};
  return t;
}
// Together with the texts these cover bytes 0 to 53; byte 54 of the new record is in no entry and
// stays zero.
const std::vector<Carry>& BaseNumbers() {
  static const std::vector<Carry> t{{21, 21, 1}, {22, 22, 1}, {23, 23, 1}, {24, 24, 2},
                                    {26, 26, 1}, {27, 27, 2}, {53, 53, 1}};
  return t;
}
const std::vector<Carry>& FameTexts() {
  static const std::vector<Carry> t{{4, 4, 20},   {29, 29, 20},   {51, 51, 20},  {74, 74, 20},
                                    {96, 96, 20}, {118, 118, 20}, {141, 141, 20}};
  return t;
}
const std::vector<Carry>& FameNumbers() {
  static const std::vector<Carry> t{{0, 0, 4},   {25, 25, 4},   {50, 50, 1},  {72, 72, 2},
                                    {95, 95, 1}, {117, 117, 1}, {139, 139, 2}};
  return t;
}

std::string Repeat(size_t count, size_t size) { return std::string(count * size, '\0'); }

}  // namespace

// Old offset, new offset, byte count. Dropping old byte 64 moves what follows down by one, until
// new byte 165, which has no source, brings the offsets level again at 166. Neighbouring fields
// may share an entry: {128, 127, 6} is three 16-bit numbers. The two ten-byte arrays carry eight
// bytes each.
const std::vector<Carry>& PlayerNumbers() {
  static const std::vector<Carry> t{
      {63, 63, 1},   {65, 64, 1},   {66, 65, 1},   {67, 66, 1},   {68, 67, 2},    {70, 69, 1},
      {71, 70, 6},   {77, 76, 4},   {81, 80, 4},   {85, 84, 1},   {86, 85, 2},    {109, 108, 1},
      {110, 109, 1}, {111, 110, 1}, {112, 111, 1}, {113, 112, 1}, {114, 113, 4},  {118, 117, 4},
      {122, 121, 1}, {123, 122, 4}, {127, 126, 1}, {128, 127, 6}, {134, 133, 6},  {140, 139, 4},
      {144, 143, 8}, {154, 153, 8}, {164, 163, 1}, {165, 164, 1}, {166, 166, 4},  {170, 170, 4},
      {174, 174, 2}, {176, 176, 1}, {177, 177, 1}, {178, 178, 9}, {187, 187, 22}, {209, 209, 2},
  };
  return t;
}

// The third number is the capacity in characters, without the length byte: the name takes bytes 0
// to 20.
const std::vector<Carry>& PlayerTexts() {
  static const std::vector<Carry> t{{0, 0, 20}, {21, 21, 30}, {52, 52, 10}, {88, 87, 20}};
  return t;
}

std::string OldPlayer(uint32_t slot) {
  std::string r(kOldPlayer, '\0');
  for (size_t i = 0; i < r.size(); ++i) r[i] = static_cast<char>(PlayerByte(slot, i));
  // Text lengths from empty to full, different in every slot.
  r[0] = static_cast<char>(slot == kFreeSlot ? 0 : slot % 20 + 1);
  // Each modulus is the capacity plus one, so a length can be full but never over: slot 10 gives
  // 30 here and 10 at byte 52, and slot 12 gives 0 at byte 88.
  r[21] = static_cast<char>(slot * 3 % 31);
  r[52] = static_cast<char>(slot % 11);
  r[88] = static_cast<char>((slot + 9) % 21);
  return r;
}

std::string OldBase(uint32_t record) {
  std::string r(kOldBase, '\0');
  for (size_t i = 0; i < r.size(); ++i) r[i] = static_cast<char>(BaseByte(record, i));
  r[0] = static_cast<char>(record % 21);
  r[29] = static_cast<char>(record % 3);
  // Gives only the lengths 0, 7 and 14: record 2 has 14, record 3 has 0 again.
  r[32] = static_cast<char>(record * 7 % 21);
  return r;
}

std::string OldFame() {
  std::string r(kOldFame, '\0');
  for (size_t i = 0; i < r.size(); ++i) r[i] = static_cast<char>(FameByte(i));
  const uint8_t nameLengths[] = {20, 0, 5, 13, 1, 19, 7};
  for (size_t k = 0; k < FameTexts().size(); ++k)
    r[FameTexts()[k].Old] = static_cast<char>(nameLengths[k]);
  // A line is a length byte and 80 characters, so the tenth starts at 162 + 81 * 9 = 891 and ends
  // on the last byte, 971.
  for (size_t k = 0; k < 10; ++k) r[162 + 81 * k] = static_cast<char>(k % 2 ? 40 : 80);
  return r;
}

std::string OldUserFile() {
  std::string f;
  for (uint32_t n = 0; n < kPlayers; ++n) f += OldPlayer(n);
  return f;
}

std::string OldBasesFile() {
  std::string f;
  for (uint32_t n = 0; n < kBases; ++n) f += OldBase(n);
  return f;
}

std::string ExpectedPlayer(uint32_t slot) {
  std::string out(kNewPlayer, '\0');
  // The converter writes record 0 as a zero placeholder without reading the old one, which is not
  // zero in the old image.
  if (slot == 0) return out;
  const std::string in = OldPlayer(slot);
  for (const Carry& c : PlayerNumbers()) PutBytes(out, in, c);
  for (const Carry& c : PlayerTexts()) PutText(out, in, c);
  return out;
}

std::string ExpectedUserFile() {
  std::string f;
  for (uint32_t n = 0; n < kPlayers; ++n) f += ExpectedPlayer(n);
  return f;
}

std::string ExpectedBasesFile() {
  std::string f(kNewBase, '\0');
  for (uint32_t n = 1; n < kBases; ++n) {
    std::string out(kNewBase, '\0');
    const std::string in = OldBase(n);
    for (const Carry& c : BaseNumbers()) PutBytes(out, in, c);
    for (const Carry& c : BaseTexts()) PutText(out, in, c);
    f += out;
  }
  return f;
}

// Nothing is put past byte 161: entries 8 and 9 and the ten lines are expected empty, though the
// old lines hold text.
std::string ExpectedFameFile() {
  std::string out(kNewFame, '\0');
  const std::string in = OldFame();
  for (const Carry& c : FameNumbers()) PutBytes(out, in, c);
  for (const Carry& c : FameTexts()) PutText(out, in, c);
  return out;
}

namespace {

// The files of the game, each handed to `write` as a name and its bytes.
void MakeGame996(const std::function<void(const char*, const std::string&)>& write) {
  write("BASES.QZ", OldBasesFile());
  write("USERFILE.QZ", OldUserFile());
  write("FAME.QZ", OldFame());
  std::string nukem(80, '\0');
  const uint8_t slots[][4] = {{4, 10, 11, 2}, {1, 3, 4, 1}, {1, 20, 25, 3}, {1, 7, 8, 5}};
  for (size_t n = 0; n < 4; ++n)
    for (size_t k = 0; k < 4; ++k) nukem[n * 4 + k] = static_cast<char>(slots[n][k]);
  write("NUKEM.QZ", nukem);
  // The explicit length keeps the zero byte; without it the string would end after eight bytes.
  write("SHIP.QZ", std::string("\x05\x06\x01\x07\x08\x05\x09\x09\x00\x0c", 10));
  std::string teams = Repeat(11, 53), prison = Repeat(10, 24);
  // The conversion leaves these two files alone; patterned contents make a change to them visible.
  for (size_t i = 0; i < teams.size(); ++i) teams[i] = static_cast<char>(i % 97 + 1);
  for (size_t i = 0; i < prison.size(); ++i) prison[i] = static_cast<char>(i % 89 + 2);
  write("TEAMS.QZ", teams);
  write("PRISON.QZ", prison);
}

}  // namespace

void WriteGame996(const std::filesystem::path& dir) {
  MakeGame996([&](const char* name, const std::string& bytes) {
    std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
    out << bytes;
    // Closing first flushes the buffer, so the check below also catches a write that fails only
    // then, as well as a failed open.
    out.close();
    if (!out) throw std::runtime_error((dir / name).string() + ": cannot write");
  });
}

void WriteGame996(const TestPlatform& tp) {
  MakeGame996([&](const char* name, const std::string& bytes) { tp.WriteFile(name, bytes); });
}

std::map<std::string, std::string> Snapshot(const TestPlatform& tp) { return tp.Contents(); }

// Gives the first problem found, or an empty text when the file is as a conversion must leave it.
// Nukem's place is drawn, so ranges are checked instead of exact bytes.
std::string FreshNukemProblem(const std::string& bytes) {
  if (bytes.size() != 80) return "NUKEM.QZ is " + std::to_string(bytes.size()) + " bytes";
  // Without the cast a byte above 127 could turn negative where char is signed, and be reported
  // so.
  const auto at = [&](size_t i) { return static_cast<uint8_t>(bytes[i]); };
  if (at(0) != 4) return "Nukem's State is " + std::to_string(at(0));
  if (at(1) < 1 || at(1) > 24) return "Nukem's X is " + std::to_string(at(1));
  if (at(2) < 1 || at(2) > 29) return "Nukem's Y is " + std::to_string(at(2));
  if (at(3) < 1 || at(3) > 4) return "Nukem's Level is " + std::to_string(at(3));
  for (size_t i = 4; i < 80; ++i)
    if (at(i) != 0) return "byte " + std::to_string(i) + " of the thumper slots is not zero";
  return {};
}

}  // namespace qz::testing996
