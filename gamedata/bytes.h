// Field-by-field encoding of the data files' records: little-endian
// integers, length-prefixed strings, no alignment.
//
// A record type T has kSize bytes; Decode reads each field at its offset and
// Encode writes each field back at its offset. Texts keep all their raw bytes
// (also the ones after the text, which these programs never read), so a
// record read and written back unchanged gives the same bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace qz {

// string[N]: a length byte and up to N characters, N + 1 bytes in all.
template <size_t N>
struct PString {
  static constexpr size_t kSize = N + 1;
  std::array<uint8_t, N + 1> Raw{};

  PString() = default;
  PString(std::string_view text) { Set(text); }  // NOLINT: implicit on purpose

  // The text: the length byte's count of characters, at most N.
  std::string Text() const {
    size_t len = Raw[0] > N ? N : Raw[0];
    return std::string(reinterpret_cast<const char*>(Raw.data() + 1), len);
  }
  size_t Length() const { return Raw[0] > N ? N : Raw[0]; }
  bool Empty() const { return Raw[0] == 0; }
  // Stores a text cut to N characters; the bytes after it become zero.
  void Set(std::string_view text) {
    Raw.fill(0);
    size_t len = text.size() > N ? N : text.size();
    Raw[0] = static_cast<uint8_t>(len);
    if (len) std::memcpy(Raw.data() + 1, text.data(), len);
  }
  bool operator==(const PString&) const = default;
};

// A record image must be exactly its layout's size; anything else is a fault
// of the calling code, not of a file.
inline void RequireRecordSize(std::span<const uint8_t> bytes, size_t size, const char* what) {
  if (bytes.size() != size)
    throw std::invalid_argument(std::string(what) + " of " + std::to_string(bytes.size()) +
                                " bytes, expected " + std::to_string(size));
}

// Reading fields out of a record image.
class FieldReader {
 public:
  explicit FieldReader(std::span<const uint8_t> bytes) : b_(bytes) {}
  uint8_t U8(size_t at) const { return b_[at]; }
  int16_t I16(size_t at) const {
    return static_cast<int16_t>(static_cast<uint16_t>(b_[at] | (b_[at + 1] << 8)));
  }
  int32_t I32(size_t at) const {
    uint32_t v = static_cast<uint32_t>(b_[at]) | (static_cast<uint32_t>(b_[at + 1]) << 8) |
                 (static_cast<uint32_t>(b_[at + 2]) << 16) | (static_cast<uint32_t>(b_[at + 3]) << 24);
    return static_cast<int32_t>(v);
  }
  template <size_t N>
  PString<N> Str(size_t at) const {
    PString<N> s;
    std::memcpy(s.Raw.data(), b_.data() + at, N + 1);
    return s;
  }
  // K texts of string[N] back to back, the first at `at`.
  template <size_t N, size_t K>
  std::array<PString<N>, K> Strs(size_t at) const {
    std::array<PString<N>, K> a;
    for (size_t i = 0; i < K; ++i) a[i] = Str<N>(at + i * PString<N>::kSize);
    return a;
  }
  template <size_t K>
  std::array<uint8_t, K> Bytes(size_t at) const {
    std::array<uint8_t, K> a{};
    std::memcpy(a.data(), b_.data() + at, K);
    return a;
  }

 private:
  std::span<const uint8_t> b_;
};

// Writing fields into a record image.
class FieldWriter {
 public:
  explicit FieldWriter(std::span<uint8_t> bytes) : b_(bytes) {}
  void U8(size_t at, uint8_t v) { b_[at] = v; }
  void I16(size_t at, int16_t v) {
    auto u = static_cast<uint16_t>(v);
    b_[at] = static_cast<uint8_t>(u & 0xFF);
    b_[at + 1] = static_cast<uint8_t>(u >> 8);
  }
  void I32(size_t at, int32_t v) {
    auto u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) b_[at + i] = static_cast<uint8_t>((u >> (8 * i)) & 0xFF);
  }
  template <size_t N>
  void Str(size_t at, const PString<N>& s) {
    std::memcpy(b_.data() + at, s.Raw.data(), N + 1);
  }
  template <size_t N, size_t K>
  void Strs(size_t at, const std::array<PString<N>, K>& a) {
    for (size_t i = 0; i < K; ++i) Str(at + i * PString<N>::kSize, a[i]);
  }
  template <size_t K>
  void Bytes(size_t at, const std::array<uint8_t, K>& a) {
    std::memcpy(b_.data() + at, a.data(), K);
  }

 private:
  std::span<uint8_t> b_;
};

}  // namespace qz
