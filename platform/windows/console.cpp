/*
 * Connects the program to its standard handles and sets the console's modes for the run. Keys
 * arrive by two roads: console records become final codes in a queue, while bytes from a pipe or
 * file pass through the decoder; ReadKey empties both before it waits for more. Failed writes are
 * dropped, but input that fails or ends is thrown as a RunEnd. The saved modes belong to the whole
 * process, and one flag makes sure that only the first restore after a save acts.
 */
#include "platform/windows/console.h"

#include <windows.h>

#include <deque>
#include <string>

#include "platform/process.h"
#include "platform/run_end.h"
#include "platform/windows/console_keys.h"
#include "platform/windows/system_error.h"

#ifndef ENABLE_VIRTUAL_TERMINAL_PROCESSING
#define ENABLE_VIRTUAL_TERMINAL_PROCESSING 0x0004
#endif

namespace qz::win {

namespace {

// How long an unfinished escape sequence from a pipe may wait for its next byte before it is
// settled as it stands.
constexpr DWORD kEscapeWaitMs = 50;
constexpr DWORD kStopCheckMs = 50;  // how soon a noted stop is seen while waiting

// ReadKey has no value that means "no key", so the end of input leaves it as an exception.
[[noreturn]] void RaiseInputEnded(std::string detail) {
  RunEnd end;
  end.Kind = EndKind::InputEnded;
  end.Detail = std::move(detail);
  throw end;
}

// WriteFile may take fewer bytes than asked, so the loop goes on from where it stopped; a write of
// 0 bytes ends it, or it could spin for ever. 150000 bytes go out as 65536, 65536 and 18928.
void WriteQuietly(HANDLE h, std::string_view data) {
  if (h == nullptr || h == INVALID_HANDLE_VALUE) return;
  size_t done = 0;
  while (done < data.size()) {
    DWORD n = 0;
    const DWORD want = static_cast<DWORD>(data.size() - done > 65536 ? 65536 : data.size() - done);
    if (!WriteFile(h, data.data() + done, want, &n, nullptr) || n == 0) break;
    done += n;
  }
}

class ConsoleOutput final : public ByteOutput {
 public:
  ConsoleOutput() : out_(GetStdHandle(STD_OUTPUT_HANDLE)) {}
  void Write(std::string_view bytes) override { WriteQuietly(out_, bytes); }
  bool TerminalSize(int& columns, int& rows) override {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(out_, &info)) return false;
    // The window's edges are inclusive, hence the 1: Left 0 and Right 79 make 80 columns. The
    // window is measured, not the buffer, which can be much taller.
    columns = info.srWindow.Right - info.srWindow.Left + 1;
    rows = info.srWindow.Bottom - info.srWindow.Top + 1;
    return columns > 0 && rows > 0;
  }

 private:
  HANDLE out_;
};

class ConsoleKeyboard final : public Keyboard {
 public:
  explicit ConsoleKeyboard(std::function<void()> onResize)
      : in_(GetStdHandle(STD_INPUT_HANDLE)), onResize_(std::move(onResize)) {
    DWORD mode = 0;
    // GetConsoleMode succeeds only on a console, so its success is the test; the mode itself is
    // not used. A plain file leaves both flags false.
    console_ = GetConsoleMode(in_, &mode) != 0;
    pipe_ = !console_ && GetFileType(in_) == FILE_TYPE_PIPE;
  }

  uint8_t ReadKey() override {
    for (;;) {
      if (!codes_.empty()) {
        const uint8_t k = codes_.front();
        codes_.pop_front();
        return k;
      }
      if (auto k = decoder_.Next()) return *k;
      // Stands after both queues, so keys that came before the end are still delivered.
      if (ended_) RaiseInputEnded("keyboard input ended");
      CheckForStopSignal();
      // The note is taken first, so it is used up even when no callback is set. The callback runs
      // on the thread that reads keys.
      if (TakeResizeNote() && onResize_) onResize_();
      if (console_) {
        ReadConsoleRecords();
      } else {
        ReadBytes();
      }
    }
  }

 private:
  void ReadConsoleRecords() {
    // ReadConsoleInputW blocks until there is a record; waiting here first with a limit lets
    // ReadKey look for a stop in between.
    const DWORD ready = WaitForSingleObject(in_, kStopCheckMs);
    if (ready == WAIT_TIMEOUT) return;
    if (ready != WAIT_OBJECT_0) Fail(GetLastError());
    INPUT_RECORD records[32];
    DWORD n = 0;
    if (!ReadConsoleInputW(in_, records, 32, &n)) Fail(GetLastError());
    std::string codes;
    for (DWORD i = 0; i < n; ++i) {
      const INPUT_RECORD& r = records[i];
      if (r.EventType == WINDOW_BUFFER_SIZE_EVENT) {
        NoteResize();
        continue;
      }
      if (r.EventType != KEY_EVENT) continue;
      ConsoleKeyEvent e;
      e.KeyDown = r.Event.KeyEvent.bKeyDown != 0;
      e.RepeatCount = r.Event.KeyEvent.wRepeatCount;
      e.VirtualKeyCode = r.Event.KeyEvent.wVirtualKeyCode;
      e.VirtualScanCode = r.Event.KeyEvent.wVirtualScanCode;
      e.UnicodeChar = static_cast<char16_t>(r.Event.KeyEvent.uChar.UnicodeChar);
      e.ControlKeyState = r.Event.KeyEvent.dwControlKeyState;
      // Releases are handed over too, since the release of Alt may carry a character;
      // AppendKeyCodes drops the others.
      AppendKeyCodes(e, codes);
    }
    // Final key codes: they do not go through the decoder of terminal bytes.
    for (char c : codes) codes_.push_back(static_cast<uint8_t>(c));
  }

  void ReadBytes() {
    // Picks the way the polling below ends. With a lone Esc pending, ten sleeps of 5 ms reach the
    // limit and TimedOut settles it; with nothing pending, the method returns to the stop check.
    const bool escapeWait = decoder_.WantsMore();
    if (pipe_) {
      // A pipe is polled, so that a stop is seen and an escape wait ends.
      DWORD waited = 0;
      for (;;) {
        DWORD avail = 0;
        if (!PeekNamedPipe(in_, nullptr, 0, nullptr, &avail, nullptr)) {
          // A writer that has gone may have left bytes behind (wine says
          // so even then): the read below takes them, or finds the end.
          const DWORD err = GetLastError();
          if (err == ERROR_BROKEN_PIPE) break;
          // A pipe that cannot be peeked at (wine's stand-in for a pipe of
          // the system below it) is read as a file is: each read waits.
          if (err == ERROR_NOT_SUPPORTED || err == ERROR_INVALID_FUNCTION) {
            // Stays so for later calls: they skip the polling and go straight to ReadFile.
            pipe_ = false;
            break;
          }
          Fail(err);
        }
        if (avail > 0) break;
        if (escapeWait && waited >= kEscapeWaitMs) {
          decoder_.TimedOut();
          return;
        }
        if (waited >= kStopCheckMs && !escapeWait) return;  // back to the stop check
        Sleep(5);
        waited += 5;
      }
    }
    uint8_t buf[64];
    DWORD n = 0;
    if (!ReadFile(in_, buf, sizeof buf, &n, nullptr)) {
      const DWORD err = GetLastError();
      if (err != ERROR_BROKEN_PIPE && err != ERROR_HANDLE_EOF) Fail(err);
      n = 0;
    }
    if (n == 0) {
      // Lets the decoder settle what it still holds; ReadKey gives that out before ended_ makes it
      // throw.
      decoder_.EndOfInput();
      ended_ = true;
      return;
    }
    for (DWORD i = 0; i < n; ++i) decoder_.Feed(buf[i]);
  }

  [[noreturn]] void Fail(DWORD err) {
    ended_ = true;
    RaiseInputEnded("keyboard input failed: " + ReasonForWindowsError(err));
  }

  HANDLE in_;
  std::function<void()> onResize_;
  bool console_ = false;
  bool pipe_ = false;
  KeyDecoder decoder_;
  std::deque<uint8_t> codes_;
  bool ended_ = false;
};

// One saved state for the process, reachable from a crash's handler.
volatile LONG g_saved = 0;
// Each flag tells whether its mode was really read; a redirected handle leaves it false and is not
// touched on restore.
DWORD g_inMode = 0, g_outMode = 0;
UINT g_outCp = 0;
bool g_inSaved = false, g_outSaved = false;

}  // namespace

bool IsConsole(unsigned long stdHandle) {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(stdHandle), &mode) != 0;
}

std::unique_ptr<ByteOutput> MakeConsoleOutput() { return std::make_unique<ConsoleOutput>(); }

std::unique_ptr<Keyboard> MakeConsoleKeyboard(std::function<void()> onResize) {
  return std::make_unique<ConsoleKeyboard>(std::move(onResize));
}

// Input and output are handled apart, so redirecting one still sets up the other.
ConsoleModes::ConsoleModes() {
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  if (GetConsoleMode(in, &mode)) {
    g_inMode = mode;
    g_inSaved = true;
    // Keys one at a time, unechoed; Ctrl-C as a key (3), as with ISIG off.
    mode &= ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_PROCESSED_INPUT);
    // Without this mode the console sends no buffer size records, and ReadConsoleRecords would not
    // notice a resize.
    mode |= ENABLE_WINDOW_INPUT;
    SetConsoleMode(in, mode);
  }
  if (GetConsoleMode(out, &mode)) {
    g_outMode = mode;
    g_outCp = GetConsoleOutputCP();
    g_outSaved = true;
    SetConsoleMode(out, mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
    SetConsoleOutputCP(CP_UTF8);
  }
  // Set last, so a restore that finds 1 also finds the saved values filled in.
  g_saved = 1;
}

ConsoleModes::~ConsoleModes() { Restore(); }

void ConsoleModes::Restore() { RestoreConsoleNow(); }

void RestoreConsoleNow() noexcept {
  // The exchange lets one caller through, even if a crash's handler and the destructor arrive
  // together; a later call does nothing.
  if (InterlockedExchange(&g_saved, 0) == 0) return;
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  if (g_outSaved) {
    static constexpr char kSeq[] = "\x1b[0m\x1b[?7h\x1b[?25h";
    // Resets the colours, turns line wrap on and shows the cursor. It must go out before the old
    // mode returns, which may not understand escape sequences.
    WriteQuietly(out, std::string_view(kSeq, sizeof kSeq - 1));
    SetConsoleMode(out, g_outMode);
    if (g_outCp != 0) SetConsoleOutputCP(g_outCp);
  }
  if (g_inSaved) SetConsoleMode(in, g_inMode);
}

}  // namespace qz::win
