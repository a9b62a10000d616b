// Keys: the scripted keyboard of the tests, the decoder that turns terminal
// bytes into DOS key codes, the keyboard on a file descriptor, and the
// console's key read and line input.
#include "platform/keyboard.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/platform.h"
#include "platform/process.h"
#include "platform/run_end.h"

namespace qz {

// ---------------------------------------------------------------------------
// ScriptedKeyboard

void ScriptedKeyboard::Push(std::string_view keys) {
  for (char c : keys) keys_.push_back(static_cast<uint8_t>(c));
}

uint8_t ScriptedKeyboard::ReadKey() {
  if (keys_.empty()) {
    RunEnd end;
    end.Kind = EndKind::InputEnded;
    end.Detail = "the scripted keys ran out";
    throw end;
  }
  uint8_t k = keys_.front();
  keys_.pop_front();
  return k;
}

// ---------------------------------------------------------------------------
// KeyDecoder

namespace {

constexpr uint8_t kEscByte = 27;

bool IsFinalByte(uint8_t b) { return b >= 0x40 && b <= 0x7E; }
bool IsParameterByte(uint8_t b) { return b >= 0x20 && b <= 0x3F; }

}  // namespace

void KeyDecoder::Feed(uint8_t byte) {
  if (pending_.empty()) {
    bool afterCr = lastWasCr_;
    lastWasCr_ = false;
    switch (byte) {
      case 0:
      case kEscByte:
        pending_.push_back(byte);
        return;
      case 13:
        out_.push_back(13);
        lastWasCr_ = true;
        return;
      case 10:
        if (!afterCr) out_.push_back(13);  // CR LF is one Enter
        return;
      case 127:
        out_.push_back(8);
        return;
      default:
        out_.push_back(byte);
        return;
    }
  }

  if (pending_.front() == 0) {  // a DOS extended key: the pair passes through
    pending_.clear();
    out_.push_back(0);
    out_.push_back(byte);
    return;
  }

  // Inside an escape sequence.
  if (pending_.size() == 1) {
    if (byte == '[' || byte == 'O') {
      pending_.push_back(byte);
      return;
    }
    // Esc followed by something else: the Esc key, then that byte on its own.
    pending_.clear();
    out_.push_back(kEscByte);
    Feed(byte);
    return;
  }
  if (IsParameterByte(byte) && pending_[1] == '[') {
    pending_.push_back(byte);
    return;
  }
  if (IsFinalByte(byte)) {
    bool plain = pending_.size() == 2;  // no parameters
    pending_.clear();
    if (plain && byte == 'A') {
      out_.push_back(0);
      out_.push_back(72);
    } else if (plain && byte == 'B') {
      out_.push_back(0);
      out_.push_back(80);
    }
    return;  // any other sequence is swallowed whole
  }
  // Not part of a sequence (a control byte): the broken sequence is dropped
  // and the byte taken on its own.
  pending_.clear();
  Feed(byte);
}

void KeyDecoder::TimedOut() {
  if (pending_.empty() || pending_.front() != kEscByte) return;
  if (pending_.size() == 1) out_.push_back(kEscByte);  // the Esc key alone
  pending_.clear();  // an unfinished sequence is dropped
}

void KeyDecoder::EndOfInput() {
  if (pending_.empty()) return;
  if (pending_.front() == 0) {
    out_.push_back(0);
    pending_.clear();
    return;
  }
  TimedOut();
}

std::optional<uint8_t> KeyDecoder::Next() {
  if (out_.empty()) return std::nullopt;
  uint8_t k = out_.front();
  out_.pop_front();
  return k;
}

bool KeyDecoder::WantsMore() const { return !pending_.empty() && pending_.front() == kEscByte; }

// ---------------------------------------------------------------------------
// The keyboard on a file descriptor

namespace {

constexpr int kEscapeWaitMs = 50;

[[noreturn]] void RaiseInputEnded(std::string detail) {
  RunEnd end;
  end.Kind = EndKind::InputEnded;
  end.Detail = std::move(detail);
  throw end;
}

class FdKeyboard : public Keyboard {
 public:
  explicit FdKeyboard(int fd) : fd_(fd) {}

  uint8_t ReadKey() override {
    for (;;) {
      if (auto k = decoder_.Next()) return *k;
      if (ended_) RaiseInputEnded("keyboard input ended");
      CheckForStopSignal();
      bool escapeWait = decoder_.WantsMore();
      pollfd pfd{fd_, POLLIN, 0};
      int ready = poll(&pfd, 1, escapeWait ? kEscapeWaitMs : -1);
      if (ready < 0) {
        if (errno == EINTR || errno == EAGAIN) continue;  // the signal check comes first
        Fail(errno);
      }
      if (ready == 0) {
        decoder_.TimedOut();
        continue;
      }
      uint8_t buf[64];
      ssize_t n = read(fd_, buf, sizeof buf);
      if (n < 0) {
        if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
        Fail(errno);
      }
      if (n == 0) {
        decoder_.EndOfInput();
        ended_ = true;
        continue;
      }
      for (ssize_t i = 0; i < n; ++i) decoder_.Feed(buf[i]);
    }
  }

 private:
  [[noreturn]] void Fail(int err) {
    ended_ = true;
    RaiseInputEnded(std::string("keyboard input failed: ") + std::strerror(err));
  }

  int fd_;
  KeyDecoder decoder_;
  bool ended_ = false;
};

}  // namespace

std::unique_ptr<Keyboard> MakeTerminalKeyboard(int fd) { return std::make_unique<FdKeyboard>(fd); }

// ---------------------------------------------------------------------------
// Key read and line input

uint8_t ReadKey(Platform& p) {
  p.screen.Flush();
  return p.keys.ReadKey();
}

namespace {

std::string ReadLineWith(Platform& p, size_t max, bool echo) {
  std::string line;
  for (;;) {
    uint8_t k = ReadKey(p);
    if (k == 0) {  // an extended key: its code is read and ignored
      ReadKey(p);
      continue;
    }
    if (k == 13) {
      if (echo) p.screen.WriteLn();
      return line;
    }
    if (k == 8) {
      if (!line.empty()) {
        line.pop_back();
        if (echo) p.screen.Write("\b \b");
      }
      continue;
    }
    if (k < 32) continue;  // other control keys take no part in a line
    if (line.size() >= max) continue;
    line.push_back(static_cast<char>(k));
    if (echo) p.screen.WriteChar(k);
  }
}

}  // namespace

std::string ReadLine(Platform& p, size_t max) { return ReadLineWith(p, max, true); }

std::string ReadLineHidden(Platform& p, size_t max) { return ReadLineWith(p, max, false); }

}  // namespace qz
