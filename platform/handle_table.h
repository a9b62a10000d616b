// The open files of a backend's Files: each FileHandle a slot that holds the
// system's own handle (a POSIX descriptor, a Windows HANDLE), the name it was
// opened with and the record size its error places count in; a closed slot is
// taken again by the next open. A backend keeps only the type of its handle,
// how it closes one, and the error it raises for a handle that is not open.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/errors.h"
#include "platform/files.h"

namespace qz {

template <typename Native>
class HandleTable {
 public:
  struct Entry {
    Native Handle{};
    uint32_t RecordSize = 1;
    std::string Name;
  };

  // A record size of 0 counts in bytes, as 1 does.
  FileHandle Add(Native handle, std::string_view name, uint32_t recordSize) {
    size_t slot = 0;
    while (slot < slots_.size() && slots_[slot]) ++slot;
    if (slot == slots_.size()) slots_.emplace_back();
    slots_[slot] = Entry{handle, recordSize == 0 ? 1 : recordSize, std::string(name)};
    return FileHandle{static_cast<int>(slot)};
  }

  // The entry of an open handle; nullptr for any other.
  [[nodiscard]] Entry* Find(FileHandle h) { return SlotOf(slots_, h); }
  [[nodiscard]] const Entry* Find(FileHandle h) const { return SlotOf(slots_, h); }

  // Forgets an open handle and gives its entry back, for the caller to
  // close; nothing for a handle that is not open.
  std::optional<Entry> Release(FileHandle h) noexcept {
    Entry* e = Find(h);
    if (e == nullptr) return std::nullopt;
    std::optional<Entry> out(std::move(*e));
    slots_[static_cast<size_t>(h.Id)].reset();
    return out;
  }

  // Closes every open handle with `close` and forgets them all.
  template <typename Close>
  void CloseAll(Close close) noexcept {
    for (std::optional<Entry>& slot : slots_) {
      if (slot) close(slot->Handle);
    }
    slots_.clear();
  }

  [[nodiscard]] size_t OpenCount() const {
    size_t n = 0;
    for (const std::optional<Entry>& slot : slots_) n += slot ? 1 : 0;
    return n;
  }

  // The error place (errors.h) of an operation at a byte offset of an open
  // handle; that of a file without a name for any other handle.
  [[nodiscard]] ErrorPlace PlaceOf(FileHandle h, FileOp op, uint64_t offset) const {
    const Entry* e = Find(h);
    if (e == nullptr) return FilePlace({}, op);
    return FilePlace(e->Name, op, offset / e->RecordSize);
  }

  // The name an open handle was opened with; empty for any other.
  [[nodiscard]] std::string NameOf(FileHandle h) const {
    const Entry* e = Find(h);
    return e == nullptr ? std::string() : e->Name;
  }

 private:
  template <typename Slots>
  static auto SlotOf(Slots& slots, FileHandle h) -> decltype(&*slots.front()) {
    if (h.Id < 0 || static_cast<size_t>(h.Id) >= slots.size()) return nullptr;
    auto& slot = slots[static_cast<size_t>(h.Id)];
    return slot ? &*slot : nullptr;
  }

  std::vector<std::optional<Entry>> slots_;
};

}  // namespace qz
