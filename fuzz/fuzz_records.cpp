// Every record codec on any bytes: a record decoded and encoded again gives
// back the very same bytes, decoding those gives the same record, and a
// buffer of the wrong size is refused with std::invalid_argument. Each
// layout takes the first (and the last) N bytes of the input, when there are
// that many. The player record also goes through USERFILE.QZ and back.
#include <array>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>

#include "fuzz/fuzz_env.h"
#include "gamedata/game_records.h"
#include "gamedata/player_record.h"
#include "gamedata/world_records.h"

namespace {

using qz::fuzz::Hex;

// Hex takes text, so the bytes are viewed as chars in place, without a copy.
std::string Show(std::span<const uint8_t> b) {
  return Hex(std::string_view(reinterpret_cast<const char*>(b.data()), b.size()), 2000);
}

// R and N are deduced from the two function pointers, so the size tested is that of the array the
// encoder returns, and a decoder paired with another record's encoder does not compile.
template <typename R, size_t N>
void RoundTrip(const char* what, std::span<const uint8_t> input,
               R (*decode)(std::span<const uint8_t>), std::array<uint8_t, N> (*encode)(const R&)) {
  if (input.size() < N) return;
  // With N = 4 and 10 bytes of input these are bytes 0 to 3 and 6 to 9; with exactly N bytes both
  // are the same record.
  for (const std::span<const uint8_t> bytes : {input.first(N), input.last(N)}) {
    const R r = decode(bytes);
    const std::array<uint8_t, N> out = encode(r);
    if (!std::equal(out.begin(), out.end(), bytes.begin())) {
      // The search needs no bound, since the comparison above has already found a byte that
      // differs.
      size_t at = 0;
      while (out[at] == bytes[at]) ++at;
      qz::fuzz::Fail(__FILE__, __LINE__,
                     std::string(what) + ": byte " + std::to_string(at) + " came back as " +
                         std::to_string(out[at]) + ", not " + std::to_string(bytes[at]) +
                         "; record " + Show(bytes));
    }
    // Here out already equals the input bytes, so this tests that decoding is repeatable and that
    // the record's == holds between two decodings of the same bytes.
    QZ_FUZZ_CHECK(decode(out) == r,
                  std::string(what) + ": decoding the encoded record differs; " + Show(bytes));
  }
  // The wrong size is refused, not read past.
  for (size_t wrong : {N - 1, N + 1}) {
    // N - 1 bytes are there whenever this point is reached; N + 1 are tried only when the input is
    // longer than one record.
    if (wrong > input.size()) continue;
    try {
      (void)decode(input.first(wrong));
      qz::fuzz::Fail(__FILE__, __LINE__,
                     std::string(what) + ": decoded " + std::to_string(wrong) + " bytes");
    } catch (const std::invalid_argument&) {}
  }
}

void PlayerThroughFile(std::span<const uint8_t> input) {
  if (input.size() < qz::kPlayerRecordSize) return;
  const auto bytes = input.first(qz::kPlayerRecordSize);
  // The record's own first byte also picks its slot, always within 0 to kPlayerRecords - 1.
  const uint32_t slot = bytes[0] % qz::kPlayerRecords;
  qz::fuzz::Env& env = qz::fuzz::Env::Get();
  env.Clear();
  std::string file(size_t{qz::kPlayerRecords} * qz::kPlayerRecordSize, '\0');
  // The other slots get a running pattern (3, 10, 17, ..., wrapping at 256) rather than zeros, so
  // that a write that strays outside the slot shows up in the final comparison.
  for (size_t i = 0; i < file.size(); ++i) file[i] = static_cast<char>(i * 7 + 3);
  file.replace(slot * qz::kPlayerRecordSize, qz::kPlayerRecordSize,
               reinterpret_cast<const char*>(bytes.data()), bytes.size());
  env.Put("USERFILE.QZ", file);
  {
    qz::RecordFile f(env.P().files, "USERFILE.QZ", qz::kPlayerRecordSize);
    const qz::PlayerRecord r = qz::ReadPlayer(f, slot);
    QZ_FUZZ_CHECK(r == qz::DecodePlayerRecord(bytes),
                  "ReadPlayer differs from the decoder; " + Show(bytes));
    // Writing back the unchanged record must leave the whole file as it was, neighbouring slots
    // included.
    qz::WritePlayer(f, slot, r);
    // Slots count from 0, so kPlayerRecords is the first one past the end; reading it must end the
    // run with kErrReadPastEnd.
    try {
      (void)qz::ReadPlayer(f, qz::kPlayerRecords);
      qz::fuzz::Fail(__FILE__, __LINE__, "a player read past the end of USERFILE.QZ");
    } catch (const qz::RunEnd& end) {
      QZ_FUZZ_CHECK(end.Kind == qz::EndKind::RunTimeError && end.Code == qz::kErrReadPastEnd,
                    "reading past the end: " + qz::fuzz::Describe(end));
    }
    // Closed before the comparison below, which reads the file through env and not through f.
    f.Close();
  }
  QZ_FUZZ_CHECK(env.Read("USERFILE.QZ") == file,
                "a player read and written back changed USERFILE.QZ; " + Show(bytes));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> in(data, size);
  // A layout longer than the input is skipped, so short inputs exercise only the small records.
  RoundTrip("PlayerRecord", in, qz::DecodePlayerRecord, qz::EncodePlayerRecord);
  RoundTrip("NukemSlot", in, qz::DecodeNukemSlot, qz::EncodeNukemSlot);
  RoundTrip("ShipState", in, qz::DecodeShipState, qz::EncodeShipState);
  RoundTrip("PrisonCell", in, qz::DecodePrisonCell, qz::EncodePrisonCell);
  RoundTrip("InformRecord", in, qz::DecodeInformRecord, qz::EncodeInformRecord);
  RoundTrip("MessageRecord", in, qz::DecodeMessageRecord, qz::EncodeMessageRecord);
  RoundTrip("BaseRecord", in, qz::DecodeBaseRecord, qz::EncodeBaseRecord);
  RoundTrip("TeamRecord", in, qz::DecodeTeamRecord, qz::EncodeTeamRecord);
  RoundTrip("ItemRecord", in, qz::DecodeItemRecord, qz::EncodeItemRecord);
  RoundTrip("FameRecord", in, qz::DecodeFameRecord, qz::EncodeFameRecord);
  RoundTrip("KrathmorRecord", in, qz::DecodeKrathmorRecord, qz::EncodeKrathmorRecord);
  RoundTrip("MailIndexRecord", in, qz::DecodeMailIndexRecord, qz::EncodeMailIndexRecord);
  RoundTrip("MailTextRecord", in, qz::DecodeMailTextRecord, qz::EncodeMailTextRecord);
  PlayerThroughFile(in);
  return 0;
}
