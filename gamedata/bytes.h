// Field-by-field encoding of the data files' records: little-endian
// integers, length-prefixed strings, no alignment.
//
// Each record type has one field list, a function
//
//   template <class IO> constexpr void Fields(IO& io, Walked<IO, Record>& r) {
//     io.Field(0, r.Name);      // each field at its byte offset, in file order
//     io.Field(21, r.RealName);
//     ...
//   }
//
// beside the record's struct. Three walkers go through it: FieldReader
// decodes an image, FieldWriter encodes one, and LayoutCheck, in a constant
// expression, checks that every field starts where the one before it ends,
// so that a gap, an overlap or a mistyped offset stops the build, and
// LayoutSize gives the bytes the list covers (static_assert against the
// record's size next to the list).
//
// Texts keep all their raw bytes (also the ones after the text, which these
// programs never read), so a record read and written back unchanged gives the
// same bytes.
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
  [[nodiscard]] std::string Text() const {
    size_t len = Raw[0] > N ? N : Raw[0];
    return std::string(reinterpret_cast<const char*>(Raw.data() + 1), len);
  }
  [[nodiscard]] size_t Length() const { return Raw[0] > N ? N : Raw[0]; }
  [[nodiscard]] bool Empty() const { return Raw[0] == 0; }
  // Stores a text cut to N characters; the bytes after it become zero.
  void Set(std::string_view text) {
    Raw.fill(0);
    size_t len = text.size() > N ? N : text.size();
    Raw[0] = static_cast<uint8_t>(len);
    if (len) std::memcpy(Raw.data() + 1, text.data(), len);
  }
  bool operator==(const PString&) const = default;
};

// The bytes a field of type T takes in a record: uint8_t, int16_t and
// int32_t, a PString, or an array of these laid back to back.
template <class T>
struct FieldWidth;
template <>
struct FieldWidth<uint8_t> {
  static constexpr size_t kSize = 1;
};
template <>
struct FieldWidth<int16_t> {
  static constexpr size_t kSize = 2;
};
template <>
struct FieldWidth<int32_t> {
  static constexpr size_t kSize = 4;
};
template <size_t N>
struct FieldWidth<PString<N>> {
  static constexpr size_t kSize = PString<N>::kSize;
};
template <class T, size_t K>
struct FieldWidth<std::array<T, K>> {
  static constexpr size_t kSize = K * FieldWidth<T>::kSize;
};
template <class T>
inline constexpr size_t kFieldSize = FieldWidth<T>::kSize;

// The record as a walker's field list sees it: const for FieldWriter.
template <class IO, class Record>
using Walked = typename IO::template Access<Record>;

// A record image must be exactly its layout's size; anything else is a fault
// of the calling code, not of a file.
inline void RequireRecordSize(std::span<const uint8_t> bytes, size_t size, const char* what) {
  if (bytes.size() != size)
    throw std::invalid_argument(std::string(what) + " of " + std::to_string(bytes.size()) +
                                " bytes, expected " + std::to_string(size));
}

// Reads each field out of a record image.
class FieldReader {
 public:
  template <class Record>
  using Access = Record;

  explicit FieldReader(std::span<const uint8_t> bytes) : b_(bytes) {}
  void Field(size_t at, uint8_t& v) const { v = b_[at]; }
  void Field(size_t at, int16_t& v) const {
    v = static_cast<int16_t>(static_cast<uint16_t>(b_[at] | (b_[at + 1] << 8)));
  }
  void Field(size_t at, int32_t& v) const {
    uint32_t u = static_cast<uint32_t>(b_[at]) | (static_cast<uint32_t>(b_[at + 1]) << 8) |
                 (static_cast<uint32_t>(b_[at + 2]) << 16) |
                 (static_cast<uint32_t>(b_[at + 3]) << 24);
    v = static_cast<int32_t>(u);
  }
  template <size_t N>
  void Field(size_t at, PString<N>& s) const {
    std::memcpy(s.Raw.data(), b_.data() + at, PString<N>::kSize);
  }
  template <class T, size_t K>
  void Field(size_t at, std::array<T, K>& a) const {
    for (size_t i = 0; i < K; ++i) Field(at + i * kFieldSize<T>, a[i]);
  }

 private:
  std::span<const uint8_t> b_;
};

// Writes each field into a record image.
class FieldWriter {
 public:
  template <class Record>
  using Access = const Record;

  explicit FieldWriter(std::span<uint8_t> bytes) : b_(bytes) {}
  void Field(size_t at, uint8_t v) { b_[at] = v; }
  void Field(size_t at, int16_t v) {
    auto u = static_cast<uint16_t>(v);
    b_[at] = static_cast<uint8_t>(u & 0xFF);
    b_[at + 1] = static_cast<uint8_t>(u >> 8);
  }
  void Field(size_t at, int32_t v) {
    auto u = static_cast<uint32_t>(v);
    for (size_t i = 0; i < 4; ++i) b_[at + i] = static_cast<uint8_t>((u >> (8 * i)) & 0xFF);
  }
  template <size_t N>
  void Field(size_t at, const PString<N>& s) {
    std::memcpy(b_.data() + at, s.Raw.data(), PString<N>::kSize);
  }
  template <class T, size_t K>
  void Field(size_t at, const std::array<T, K>& a) {
    for (size_t i = 0; i < K; ++i) Field(at + i * kFieldSize<T>, a[i]);
  }

 private:
  std::span<uint8_t> b_;
};

// Walks a field list over no bytes: each field must start where the one
// before it ended, the first at 0. A field elsewhere throws std::logic_error,
// which in a constant expression stops the build at that field.
class LayoutCheck {
 public:
  template <class Record>
  using Access = Record;

  template <class T>
  constexpr void Field(size_t at, const T&) {
    if (at != end_)
      throw std::logic_error("record field listed at byte " + std::to_string(at) +
                             ", the one before it ends at " + std::to_string(end_));
    end_ += kFieldSize<T>;
  }
  [[nodiscard]] constexpr size_t End() const { return end_; }

 private:
  size_t end_ = 0;
};

// The bytes Record's field list covers, every field checked to follow the
// one before it without a gap or an overlap.
template <class Record>
constexpr size_t LayoutSize() {
  LayoutCheck check;
  Record r{};
  Fields(check, r);
  return check.End();
}

// A record decoded from an image of exactly Size bytes (std::invalid_argument
// naming `what` otherwise), field by field.
template <class Record, size_t Size>
Record DecodeFields(std::span<const uint8_t> bytes, const char* what) {
  static_assert(LayoutSize<Record>() == Size, "the field list covers the record exactly");
  RequireRecordSize(bytes, Size, what);
  Record r{};
  FieldReader in(bytes);
  Fields(in, r);
  return r;
}

// The image of a record, field by field.
template <size_t Size, class Record>
std::array<uint8_t, Size> EncodeFields(const Record& r) {
  static_assert(LayoutSize<Record>() == Size, "the field list covers the record exactly");
  std::array<uint8_t, Size> out{};
  FieldWriter w(out);
  Fields(w, r);
  return out;
}

}  // namespace qz
