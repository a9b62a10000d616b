// KeyDecoder fed any bytes, with the escape wait timing out and the input
// ending where the input says. Checks: it always gets back to a state where
// a plain key comes through at once; after a time-out no escape sequence is
// pending and after the end of input nothing at all is; it only yields codes
// a real key gives; the work per byte is bounded.
//
// Input: bytes are fed as they are, except 0xFF followed by a byte b:
// b = 0 feeds 0xFF, b = 1 is a time-out, b = 2 the end of input, any other
// b takes the decoded keys so far.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_env.h"
#include "platform/keyboard.h"

namespace {

using qz::fuzz::Hex;

std::string Codes(const std::vector<uint8_t>& v) {
  return Hex(std::string(v.begin(), v.end()), 200);
}

std::vector<uint8_t> Drain(qz::KeyDecoder& d, size_t& taken) {
  std::vector<uint8_t> out;
  while (auto k = d.Next()) {
    out.push_back(*k);
    QZ_FUZZ_CHECK(++taken < (1u << 24), "the decoder yields without end");
  }
  return out;
}

// A copy of the decoder, emptied of its keys, is ready for a new key: a
// plain letter comes out as itself, the Up arrow as 0, 72.
void CheckReady(const qz::KeyDecoder& d, const std::string& input, const char* after) {
  size_t taken = 0;
  qz::KeyDecoder probe = d;
  Drain(probe, taken);
  probe.Feed('x');
  std::vector<uint8_t> got = Drain(probe, taken);
  QZ_FUZZ_CHECK(
      got == std::vector<uint8_t>{'x'} && !probe.WantsMore(),
      std::string("a key after ") + after + " gave " + Codes(got) + "; input " + Hex(input, 200));
  for (uint8_t b : {uint8_t{27}, uint8_t{'['}, uint8_t{'A'}}) probe.Feed(b);
  got = Drain(probe, taken);
  QZ_FUZZ_CHECK((got == std::vector<uint8_t>{0, 72}), std::string("the Up arrow after ") + after +
                                                          " gave " + Codes(got) + "; input " +
                                                          Hex(input, 200));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  qz::KeyDecoder d;
  std::vector<uint8_t> keys;     // every key, for the count
  std::vector<uint8_t> segment;  // the keys since the last end of input
  size_t taken = 0;
  size_t fed = 0, waits = 0;
  auto take = [&] {
    for (uint8_t k : Drain(d, taken)) {
      keys.push_back(k);
      segment.push_back(k);
    }
  };
  // Codes a key gives: 0 and its scan code, or a code that is not a line
  // feed or DEL (those arrive as 13 and 8). Only the end of input may cut an
  // extended key short, so the keys are checked up to each end of input.
  auto checkSegment = [&] {
    for (size_t i = 0; i < segment.size(); ++i) {
      if (segment[i] == 0) {
        ++i;
        continue;
      }
      QZ_FUZZ_CHECK(segment[i] != 10 && segment[i] != 127,
                    "code " + std::to_string(segment[i]) + " at " + std::to_string(i) + " of " +
                        Codes(segment) + "; input " + Hex(input, 200));
    }
    segment.clear();
  };
  for (size_t i = 0; i < size; ++i) {
    uint8_t b = data[i];
    if (b == 0xFF && i + 1 < size) {
      const uint8_t c = data[++i];
      if (c == 1) {
        d.TimedOut();
        ++waits;
        QZ_FUZZ_CHECK(!d.WantsMore(), "still waiting after a time-out; input " + Hex(input, 200));
        continue;
      }
      if (c == 2) {
        d.EndOfInput();
        ++waits;
        QZ_FUZZ_CHECK(!d.WantsMore(),
                      "still waiting after the end of input; input " + Hex(input, 200));
        CheckReady(d, input, "the end of input");
        take();
        checkSegment();
        continue;
      }
      if (c != 0) {
        take();
        continue;
      }
    }
    d.Feed(b);
    ++fed;
    if (fed % 16 == 0 && !d.WantsMore()) {
      // Not inside an escape sequence: a time-out would change nothing
      // (tried now and then: copying the decoder costs more than feeding it).
      qz::KeyDecoder waited = d;
      waited.TimedOut();
      size_t t = 0;
      qz::KeyDecoder plain = d;
      QZ_FUZZ_CHECK(Drain(waited, t) == Drain(plain, t),
                    "a time-out outside a sequence changed the keys");
    }
  }
  d.EndOfInput();
  ++waits;
  take();
  QZ_FUZZ_CHECK(!d.WantsMore(), "still waiting at the end; input " + Hex(input, 200));
  CheckReady(d, input, "the end");

  // At most two key codes per byte, and one per time-out or end.
  QZ_FUZZ_CHECK(keys.size() <= 2 * fed + waits, std::to_string(keys.size()) + " keys from " +
                                                    std::to_string(fed) + " bytes; input " +
                                                    Hex(input, 200));
  checkSegment();
  return 0;
}
