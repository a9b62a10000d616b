// The keyboard, as the DOS console gave it: one key code at a time, an
// extended key (arrows) being the code 0 followed by its scan code (Up 72,
// Down 80); Enter 13, Esc 27, Backspace 8.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace qz {

class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // Waits for the next key code. When the input has ended (a closed pipe, an
  // empty script) raises a RunEnd of kind InputEnded.
  virtual uint8_t ReadKey() = 0;
};

// The key codes the programs act on. An extended key is kKeyExtended followed
// by its scan code; the menus look only at the code after it, so a plain 'H'
// or 'P' moves them as the arrows do.
inline constexpr uint8_t kKeyExtended = 0;
inline constexpr uint8_t kCtrlC = 3;  // stops QZCONFIG; Ctrl-Break reads as it too
inline constexpr uint8_t kKeyBackspace = 8;
inline constexpr uint8_t kKeyEnter = 13;
inline constexpr uint8_t kKeyEsc = 27;
inline constexpr uint8_t kKeyTab = 9;
inline constexpr uint8_t kScanUp = 72;    // 'H'
inline constexpr uint8_t kScanDown = 80;  // 'P'
inline constexpr uint8_t kScanLeft = 75;
inline constexpr uint8_t kScanRight = 77;
inline constexpr uint8_t kScanHome = 71;
inline constexpr uint8_t kScanEnd = 79;
inline constexpr uint8_t kScanPgUp = 73;
inline constexpr uint8_t kScanPgDn = 81;
inline constexpr uint8_t kScanShiftTab = 15;

inline constexpr std::string_view kUp{"\0H", 2};
inline constexpr std::string_view kDown{"\0P", 2};
inline constexpr std::string_view kLeft{"\0K", 2};
inline constexpr std::string_view kRight{"\0M", 2};
inline constexpr std::string_view kHome{"\0G", 2};
inline constexpr std::string_view kEnd{"\0O", 2};
inline constexpr std::string_view kPgUp{"\0I", 2};
inline constexpr std::string_view kPgDn{"\0Q", 2};
inline constexpr std::string_view kShiftTab{"\0\x0f", 2};
inline constexpr std::string_view kEsc{"\x1b", 1};
inline constexpr std::string_view kEnter{"\r", 1};

// Turns the bytes a terminal or a pipe sends into DOS key codes:
// ESC [ A and ESC O A give 0, 72 (Up); B gives 0, 80 (Down), C 0, 77
// (Right), D 0, 75 (Left), H 0, 71 (Home), F 0, 79 (End); ESC [ 5 ~ gives
// 0, 73 (PgUp), ESC [ 6 ~ 0, 81 (PgDn), ESC [ 1 ~ and ESC [ 7 ~ Home,
// ESC [ 4 ~ and ESC [ 8 ~ End, ESC [ Z 0, 15 (Shift+Tab); other escape
// sequences are swallowed; an ESC not followed by more within a short
// wait gives 27; LF and CR LF give 13; DEL (127) gives 8; a 0 byte and the
// byte after it pass through as a DOS extended key, but for the pair 0, 0
// (Ctrl-Break as the PC's keyboard gave it), which gives 3 (Ctrl-C); a UTF-8
// character gives its code page 437 byte ('?' when that code page lacks it),
// while bytes that do not form UTF-8 pass as they came; any other byte is
// itself.
// Pure: the caller feeds it bytes and tells it when a wait timed out.
class KeyDecoder {
 public:
  void Feed(uint8_t byte);
  void TimedOut();                       // no byte came within the escape wait
  void EndOfInput();                     // completes what is pending
  std::optional<uint8_t> Next();         // the next decoded key code, if any
  [[nodiscard]] bool WantsMore() const;  // inside a sequence: wait briefly for more bytes

 private:
  void FlushRaw();
  std::deque<uint8_t> pending_;  // raw bytes of an unfinished sequence
  std::deque<uint8_t> out_;
  bool lastWasCr_ = false;
};

}  // namespace qz
