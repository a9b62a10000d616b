#include "gamedata/bytes.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace qz {
namespace {

// Three field lists over the same fields: one laid out exactly, one that
// skips a byte, and one whose fields overlap by a byte yet leave none of
// bytes 0 to 14 out. A round trip of a 15-byte image through a reader and a
// writer would pass for the overlap, the shared byte being read and written
// back alike; the layout check refuses it.
struct Sample {
  uint8_t A = 0;
  std::array<int16_t, 3> B{};
  PString<4> C;
  int32_t D = 0;
};
struct Exact : Sample {};
struct Gap : Sample {};
struct Overlap : Sample {};

template <class IO>
constexpr void Fields(IO& io, Walked<IO, Exact>& r) {
  io.Field(0, r.A);
  io.Field(1, r.B);
  io.Field(7, r.C);
  io.Field(12, r.D);
}
template <class IO>
constexpr void Fields(IO& io, Walked<IO, Gap>& r) {
  io.Field(0, r.A);
  io.Field(1, r.B);
  io.Field(8, r.C);
  io.Field(13, r.D);
}
template <class IO>
constexpr void Fields(IO& io, Walked<IO, Overlap>& r) {
  io.Field(0, r.A);
  io.Field(1, r.B);
  io.Field(6, r.C);
  io.Field(11, r.D);
}

static_assert(LayoutSize<Exact>() == 16);

TEST(RecordLayout, AFieldListWithAGapOrAnOverlapIsRefused) {
  EXPECT_THROW(LayoutSize<Gap>(), std::logic_error);
  EXPECT_THROW(LayoutSize<Overlap>(), std::logic_error);
}

}  // namespace
}  // namespace qz
