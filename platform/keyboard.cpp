// Keys: the decoder that turns terminal bytes into DOS key codes.
#include "platform/keyboard.h"

#include "platform/screen.h"

namespace qz {

// ---------------------------------------------------------------------------
// KeyDecoder

namespace {

bool IsFinalByte(uint8_t b) { return b >= 0x40 && b <= 0x7E; }
bool IsParameterByte(uint8_t b) { return b >= 0x20 && b <= 0x3F; }

// Bytes of a UTF-8 character that begins with `lead`; 0 when it is no lead byte.
size_t Utf8Length(uint8_t lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// The DOS scan code of a finished escape sequence (ESC, then "[" when csi
// or "O", the parameter bytes, the final byte); 0 for a sequence no DOS key
// gives. The arrows, Home, End, PgUp, PgDn and Shift+Tab have one.
int ScanCodeOf(bool csi, const std::string& params, uint8_t final) {
  if (params.empty()) {
    switch (final) {
      case 'A': return kScanUp;
      case 'B': return kScanDown;
      case 'C': return kScanRight;
      case 'D': return kScanLeft;
      case 'H': return kScanHome;
      case 'F': return kScanEnd;
      case 'Z': return csi ? kScanShiftTab : 0;
      default: return 0;
    }
  }
  if (!csi || final != '~') return 0;
  if (params == "1" || params == "7") return kScanHome;
  if (params == "4" || params == "8") return kScanEnd;
  if (params == "5") return kScanPgUp;
  if (params == "6") return kScanPgDn;
  return 0;
}

}  // namespace

void KeyDecoder::Feed(uint8_t byte) {
  if (!pending_.empty() && Utf8Length(pending_.front()) != 0) {
    // Inside a UTF-8 character: a terminal sends what is typed in UTF-8,
    // and the programs work in code page 437.
    if ((byte & 0xC0) == 0x80) {
      pending_.push_back(byte);
      if (pending_.size() < Utf8Length(pending_.front())) return;
      char32_t cp = pending_.front() & (0xFF >> (pending_.size() + 1));
      for (size_t i = 1; i < pending_.size(); ++i) cp = (cp << 6) | (pending_[i] & 0x3F);
      pending_.clear();
      // A plain character in a longer form than its own is no character
      // a terminal sends: it must not pass as that character.
      out_.push_back(cp < 0x80 ? '?' : Cp437OfUnicode(cp));
      return;
    }
    // Not UTF-8 after all: the bytes pass as they came.
    FlushRaw();
  }
  if (pending_.empty()) {
    bool afterCr = lastWasCr_;
    lastWasCr_ = false;
    if (Utf8Length(byte) != 0) {
      pending_.push_back(byte);
      return;
    }
    switch (byte) {
      case kKeyExtended:
      case kKeyEsc: pending_.push_back(byte); return;
      case 13:
        out_.push_back(kKeyEnter);
        lastWasCr_ = true;
        return;
      case 10:
        if (!afterCr) out_.push_back(kKeyEnter);  // CR LF is one Enter
        return;
      case 127: out_.push_back(kKeyBackspace); return;
      default: out_.push_back(byte); return;
    }
  }

  if (pending_.front() == kKeyExtended) {  // a DOS extended key: the pair passes through
    pending_.clear();
    if (byte == kKeyExtended) {
      out_.push_back(kCtrlC);  // Ctrl-Break
      return;
    }
    out_.push_back(kKeyExtended);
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
    out_.push_back(kKeyEsc);
    Feed(byte);
    return;
  }
  if (IsParameterByte(byte) && pending_[1] == '[') {
    pending_.push_back(byte);
    return;
  }
  if (IsFinalByte(byte)) {
    const bool csi = pending_[1] == '[';
    const std::string params(pending_.begin() + 2, pending_.end());
    pending_.clear();
    if (const int scan = ScanCodeOf(csi, params, byte); scan != 0) {
      out_.push_back(kKeyExtended);
      out_.push_back(static_cast<uint8_t>(scan));
    }
    return;  // any other sequence is swallowed whole
  }
  // Not part of a sequence (a control byte): the broken sequence is dropped
  // and the byte taken on its own.
  pending_.clear();
  Feed(byte);
}

void KeyDecoder::FlushRaw() {
  for (uint8_t b : pending_) out_.push_back(b);
  pending_.clear();
}

void KeyDecoder::TimedOut() {
  if (!pending_.empty() && Utf8Length(pending_.front()) != 0) {
    FlushRaw();  // an unfinished UTF-8 character: its bytes as they came
    return;
  }
  if (pending_.empty() || pending_.front() != kKeyEsc) return;
  if (pending_.size() == 1) out_.push_back(kKeyEsc);  // the Esc key alone
  pending_.clear();                                   // an unfinished sequence is dropped
}

void KeyDecoder::EndOfInput() {
  if (pending_.empty()) return;
  if (pending_.front() == kKeyExtended) {
    out_.push_back(kKeyExtended);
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

bool KeyDecoder::WantsMore() const {
  return !pending_.empty() && (pending_.front() == kKeyEsc || Utf8Length(pending_.front()) != 0);
}

}  // namespace qz
