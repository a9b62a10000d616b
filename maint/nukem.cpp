// The per-play world step: Nukem may lose interest in his spot and go to the
// nearest thumper, which is used up.
#include "maint/nukem.h"

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "gamedata/names.h"

namespace qz {

namespace {

constexpr uint8_t kLastThumperSlot = kNukemRecords - 1;  // 19

std::string R(int value, size_t width) {
  std::string text = std::to_string(value);
  if (text.size() < width) text.insert(0, width - text.size(), ' ');
  return text;
}

std::string Position(const NukemSlot& s) {
  return "X=" + R(s.X, 2) + "  Y=" + R(s.Y, 2) + "  L=" + R(s.Level, 2);
}

}  // namespace

int16_t MapDistance(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2) {
  // The squares and their sum are kept to 16 bits. The sum is taken as
  // unsigned, so damaged coordinates give some large distance instead of the
  // square root of a negative number. (Each square is at most 255 * 255, so
  // the arithmetic itself never overflows.)
  const int dx = x1 - x2;
  const int dy = y1 - y2;
  const auto sum = static_cast<uint16_t>(dx * dx + dy * dy);
  return static_cast<int16_t>(std::lround(std::sqrt(static_cast<double>(sum))));
}

void ReadThumpers(MaintRun& run, ThumperTable& table) {
  OpenStepLine(run, "Reading In Thumper Locations");
  RecordFile file(run.p.files, kNukemFile, kNukemSlotSize, OpenMode::ReadWrite);
  std::array<uint8_t, kNukemSlotSize> bytes{};
  for (uint32_t i = 0; i < kNukemRecords; ++i) {
    file.Read(i, bytes);
    table[i] = DecodeNukemSlot(bytes);
  }
  file.Close();
  CloseStepLine(run);
}

void NukemThinks(MaintRun& run, ThumperTable& table) {
  OpenStepLine(run, "Nukem Is Thinking About Moving                ");
  NukemSlot& nukem = table[0];
  DebugLine(run, "   --> Nukem is at " + Position(nukem));

  if (RollDie(run.p, 100) > kNukemBoredChance) {
    DebugLine(run, "   --> Nukem is happy sitting where he is at!");
    CloseStepLine(run);
    return;
  }
  DebugLine(run, "   --> Nukem is bored and going to move !! ]]]");

  int16_t best = kNoThumperScore;
  uint8_t bestSlot = 0;
  for (uint8_t i = 1; i <= kLastThumperSlot; ++i) {
    const NukemSlot& t = table[i];
    if (t.X == 0 || t.Y == 0 || t.State != kThumperStanding) continue;
    const int16_t score =
        static_cast<int16_t>(MapDistance(t.X, t.Y, nukem.X, nukem.Y) +
                             kLevelPenalty * std::abs(int{nukem.Level} - int{t.Level}));
    DebugLine(run, "   --> (" + R(t.X, 2) + "," + R(t.Y, 2) + "," + R(t.Level, 2) +
                       ") Distance = " + R(score, 3));
    if (score < best) {
      best = score;
      bestSlot = i;
    }
  }

  if (bestSlot == 0) {
    DebugLine(run, "   --> Nukem stayed where he was at.");
  } else {
    const NukemSlot target = table[bestSlot];
    DebugLine(run,
              "   --> Nukem is moving to thumper " + R(bestSlot, 2) + " at " + Position(target));
    nukem.X = target.X;
    nukem.Y = target.Y;
    nukem.Level = target.Level;  // his State stays
    for (uint8_t k = bestSlot; k < kLastThumperSlot; ++k) table[k] = table[k + 1];
    table[kLastThumperSlot] = NukemSlot{};
  }
  CloseStepLine(run);
}

void WriteThumpers(MaintRun& run, const ThumperTable& table) {
  OpenStepLine(run, "Sticking The Thumpers Back Into The Wasteland");
  RecordFile file(run.p.files, kNukemFile, kNukemSlotSize, OpenMode::ReadWrite);
  // All twenty records in one write, so the table is never half on disk.
  std::vector<uint8_t> bytes;
  bytes.reserve(kNukemSlotSize * kNukemRecords);
  for (const NukemSlot& slot : table) {
    const auto encoded = EncodeNukemSlot(slot);
    bytes.insert(bytes.end(), encoded.begin(), encoded.end());
  }
  run.p.files.Write(file.Handle(), 0, bytes);
  file.Close();
  CloseStepLine(run);
}

}  // namespace qz
