// Shared helpers of the QZCONFIG tests: a whole run on the test platform and
// readers of the screen model.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/config_editor.h"
#include "testing/test_platform.h"

namespace qz::testsupport {

// Menu row n (1 to 14) sits on screen row 2 + n; labels start at column 18,
// values at column 48.
inline int ScreenRowOf(int menuRow) { return 2 + menuRow; }
inline constexpr int kLabelColumn = 18;
inline constexpr int kValueColumn = 48;

inline uint8_t Attr(uint8_t fg, uint8_t bg, bool blink = false) {
  return static_cast<uint8_t>((blink ? 0x80 : 0) | ((bg & 7) << 4) | (fg & 15));
}

inline std::string Keys(std::string_view a) { return std::string(a); }
inline std::string Repeat(std::string_view keys, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += keys;
  return out;
}
// From row 1, the keys that highlight menu row n.
inline std::string GoToRow(int n) { return Repeat(kDown, n - 1); }

// Keeps a copy of the screen at every Flush (before every key read and every
// pause), with the number of keys used so far, so a test can look at the
// screen as it stood at any point of one run.
class SnapshotSink : public ScreenSink {
 public:
  struct Snapshot {
    size_t KeysUsed;
    Screen Shot;
  };
  explicit SnapshotSink(ScriptedKeyboard& keys) : keys_(keys) {}
  void SetTotal(size_t total) { total_ = total; }
  void Flush(const Screen& s) override { shots_.push_back({total_ - keys_.Remaining(), s}); }
  const std::vector<Snapshot>& Shots() const { return shots_; }

 private:
  ScriptedKeyboard& keys_;
  size_t total_ = 0;
  std::vector<Snapshot> shots_;
};

class ConfigRunFixture : public ::testing::Test {
 protected:
  ConfigRunFixture() : sink(tp.keys) { tp.screen.AttachSink(&sink); }

  // Runs the whole program once with the keys (added to any pushed before);
  // gives how it ended early, if it did.
  std::optional<RunEnd> RunProgram(std::string_view keys = {}) {
    return RunProgramOn(tp.Get(), keys);
  }
  // Its files go through the run's transaction layer, as in RunQzconfigProgram.
  std::optional<RunEnd> RunProgramOn(Platform& p, std::string_view keys) {
    tp.keys.Push(keys);
    sink.SetTotal(tp.keys.Remaining());
    TransactionFiles tx(p.files);
    Platform through{tx, p.clock, p.random, p.screen, p.keys};
    run.Tx = &tx;
    std::optional<RunEnd> end;
    try {
      RunConfigEditor(through, run);
    } catch (const RunEnd& e) {
      end = e;
    }
    tx.Discard();
    run.Tx = nullptr;
    return end;
  }

  // The screen when the program first / last waited after `keysUsed` key codes.
  const Screen& FirstShot(size_t keysUsed) const {
    for (const auto& s : sink.Shots())
      if (s.KeysUsed == keysUsed) return s.Shot;
    ADD_FAILURE() << "no screen after " << keysUsed << " keys";
    return tp.screen;
  }
  const Screen& LastShot(size_t keysUsed) const {
    const Screen* found = nullptr;
    for (const auto& s : sink.Shots())
      if (s.KeysUsed == keysUsed) found = &s.Shot;
    if (!found) ADD_FAILURE() << "no screen after " << keysUsed << " keys";
    return found ? *found : tp.screen;
  }

  // Readers of the screen as it stands now, or of a snapshot.
  std::string Text(int y, int x1, int x2) const { return Text(tp.screen, y, x1, x2); }
  static std::string Text(const Screen& s, int y, int x1, int x2) { return s.RowText(y, x1, x2); }
  std::string Line(int y) const { return tp.screen.RowUtf8(y); }
  uint8_t AttrAt(int x, int y) const { return tp.screen.At(x, y).Attr; }
  uint8_t CharAt(int x, int y) const { return tp.screen.At(x, y).Char; }
  static uint8_t AttrAt(const Screen& s, int x, int y) { return s.At(x, y).Attr; }
  static uint8_t CharAt(const Screen& s, int x, int y) { return s.At(x, y).Char; }

  TestPlatform tp;
  SnapshotSink sink;
  ConfigRun run;
};

}  // namespace qz::testsupport
