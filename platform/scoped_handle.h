// A system handle that is closed when its guard goes, unless it was released
// first: a backend's call that opens something and may then fail makes each
// failure one line, and nothing stays open behind a run-time error. The
// backend's Traits give the handle's type, its value for none, and a close
// that leaves the system's last error (errno, GetLastError) as it was, so
// that the failure is reported with its own.
#pragma once

namespace qz {

template <typename Traits>
class ScopedHandle {
 public:
  using Native = typename Traits::Native;

  explicit ScopedHandle(Native handle) noexcept : handle_(handle) {}
  ~ScopedHandle() { Close(); }
  ScopedHandle(const ScopedHandle&) = delete;
  ScopedHandle& operator=(const ScopedHandle&) = delete;

  [[nodiscard]] Native Get() const noexcept { return handle_; }

  // Gives the handle up: the guard no longer closes it.
  Native Release() noexcept {
    const Native handle = handle_;
    handle_ = Traits::None();
    return handle;
  }

  // Closes it now; nothing when it was released.
  void Close() noexcept {
    if (handle_ != Traits::None()) Traits::Close(Release());
  }

 private:
  Native handle_;
};

}  // namespace qz
