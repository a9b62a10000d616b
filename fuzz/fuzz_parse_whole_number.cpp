// ParseWholeNumber on any text, checked against the number rule written out
// plainly here, and against what a valid value must give back.
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz/fuzz_env.h"
#include "gamedata/config_file.h"

namespace {

using qz::fuzz::Hex;

// The rule: blanks (32 only), an optional sign, then decimal digits (a
// magnitude below 2^31) or "$" and hexadecimal digits (at most 32 bits of
// value, leading zeros allowed), and nothing after.
std::optional<int32_t> Rule(std::string_view t) {
  size_t i = t.find_first_not_of(' ');
  if (i == std::string_view::npos) return std::nullopt;
  bool negative = false;
  if (t[i] == '+' || t[i] == '-') negative = t[i++] == '-';
  std::string_view rest = t.substr(i);
  if (rest.empty()) return std::nullopt;
  if (rest[0] == '$') {
    rest.remove_prefix(1);
    if (rest.empty() || rest.find_first_not_of("0123456789abcdefABCDEF") != std::string_view::npos)
      return std::nullopt;
    const size_t lead = rest.find_first_not_of('0');
    const std::string_view digits =
        lead == std::string_view::npos ? std::string_view{} : rest.substr(lead);
    if (digits.size() > 8) return std::nullopt;
    uint32_t v =
        digits.empty() ? 0u : static_cast<uint32_t>(std::stoul(std::string(digits), nullptr, 16));
    if (negative) v = 0u - v;
    return static_cast<int32_t>(v);
  }
  if (rest.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  const size_t lead = rest.find_first_not_of('0');
  const std::string_view digits =
      lead == std::string_view::npos ? std::string_view{} : rest.substr(lead);
  if (digits.size() > 10) return std::nullopt;
  const uint64_t m = digits.empty() ? 0 : std::stoull(std::string(digits));
  if (m >= (1ull << 31)) return std::nullopt;
  const auto v = static_cast<int32_t>(m);
  return negative ? -v : v;
}

std::string Show(std::optional<int32_t> v) {
  return v ? std::to_string(*v) : std::string("invalid");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::optional<int32_t> got = qz::ParseWholeNumber(text);
  const std::optional<int32_t> want = Rule(text);
  QZ_FUZZ_CHECK(got == want,
                "text " + Hex(text) + " gave " + Show(got) + ", the rule gives " + Show(want));

  // Never valid: empty, a trailing blank, a blank after the sign.
  if (text.empty() || text.back() == ' ')
    QZ_FUZZ_CHECK(!got, "text " + Hex(text) + " gave " + Show(got));
  // A leading blank changes nothing; a trailing one makes it invalid.
  QZ_FUZZ_CHECK(qz::ParseWholeNumber(" " + text) == got, "leading blank changed " + Hex(text));
  QZ_FUZZ_CHECK(!qz::ParseWholeNumber(text + " "), "trailing blank accepted after " + Hex(text));

  if (got) {
    const int32_t v = *got;
    // Decimal gives it back, except -2^31, whose magnitude has no decimal form here.
    if (v != INT32_MIN) {
      QZ_FUZZ_CHECK(qz::ParseWholeNumber(std::to_string(v)) == got,
                    "decimal of " + std::to_string(v));
      QZ_FUZZ_CHECK(qz::ParseWholeNumber("+" + std::to_string(v < 0 ? -v : v)) ==
                        std::optional<int32_t>(v < 0 ? -v : v),
                    "plus-signed decimal of " + std::to_string(v));
    }
    // Hexadecimal gives back the 32 bits, in either case of the digits.
    char hex[16];
    std::snprintf(hex, sizeof hex, "$%X", static_cast<uint32_t>(v));
    QZ_FUZZ_CHECK(qz::ParseWholeNumber(hex) == got, std::string("hex ") + hex);
    std::snprintf(hex, sizeof hex, "$%x", static_cast<uint32_t>(v));
    QZ_FUZZ_CHECK(qz::ParseWholeNumber(hex) == got, std::string("hex ") + hex);
    // The negated hex text is the two's complement.
    std::snprintf(hex, sizeof hex, "-$%X", static_cast<uint32_t>(v));
    QZ_FUZZ_CHECK(qz::ParseWholeNumber(hex) ==
                      std::optional<int32_t>(static_cast<int32_t>(0u - static_cast<uint32_t>(v))),
                  std::string("negated hex ") + hex);
  }
  return 0;
}
