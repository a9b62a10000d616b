/*
 * These tests check KeyDecoder, which turns a terminal's raw bytes into key codes, and the reading
 * functions ReadKey, ReadLine and ReadLineHidden, which build on such codes. An extended key is
 * two codes, a 0 and then a second number, so Up is 0 and 72. The decoder is fed byte by byte and
 * drained through Next, with TimedOut and EndOfInput settling what is still held back. The line
 * tests push scripted keys into a TestPlatform, then compare the returned text, the echo on the
 * screen and the cursor. Input that runs out, and Ctrl-C, leave the readers as a thrown RunEnd.
 */
#include "platform/keyboard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/run_end.h"
#include "testing/test_platform.h"

namespace qz {
namespace {

// Feeds the bytes, then a timeout (when asked) and the end of the input;
// gives every decoded key code.
std::string Decode(std::string_view bytes, bool timeoutAtEnd = true) {
  KeyDecoder d;
  std::string out;
  // Next gives one code a call, and one byte can release several: in Esc then q, the q brings out
  // both 27 and q.
  auto drain = [&] {
    while (auto k = d.Next()) out.push_back(static_cast<char>(*k));
  };
  for (char c : bytes) {
    d.Feed(static_cast<uint8_t>(c));
    drain();
  }
  // Without the timeout, the end of the input alone has to settle a sequence still held back.
  if (timeoutAtEnd) d.TimedOut();
  drain();
  d.EndOfInput();
  drain();
  return out;
}

// Built from numbers because a string literal holding a 0 code would be cut short at that zero.
std::string Bytes(std::initializer_list<int> v) {
  std::string s;
  for (int b : v) s.push_back(static_cast<char>(b));
  return s;
}

// The x after many sequences proves that exactly the sequence was consumed: a swallowed key must
// not take the next one with it.
TEST(KeyDecoder, ByteSequencesToKeyCodes) {
  struct Case {
    const char* name;
    std::string in;
    std::string want;
  };
  // A CR after a 0 is the second half of an extended key, not an Enter, so the LF behind it counts
  // by itself: 0, 13, 10 gives 0, 13, 13. The overlong bytes E0 81 81 would work out as 41 hex,
  // the letter A, yet must give a question mark.
  const std::vector<Case> cases = {
      {"plain letters", "aZ9", "aZ9"},
      {"CSI up", "\x1b[A", Bytes({0, 72})},
      {"SS3 up", "\x1bOA", Bytes({0, 72})},
      {"CSI down", "\x1b[B", Bytes({0, 80})},
      {"SS3 down", "\x1bOB", Bytes({0, 80})},
      {"CSI right", "\x1b[Cx", Bytes({0, 77, 'x'})},
      {"SS3 left", "\x1bOD", Bytes({0, 75})},
      {"CSI home and end", "\x1b[H\x1b[F", Bytes({0, 71, 0, 79})},
      {"SS3 home and end", "\x1bOH\x1bOF", Bytes({0, 71, 0, 79})},
      {"numbered home and end", "\x1b[1~\x1b[4~\x1b[7~\x1b[8~",
       Bytes({0, 71, 0, 79, 0, 71, 0, 79})},
      {"page up and down", "\x1b[5~\x1b[6~", Bytes({0, 73, 0, 81})},
      {"shift tab", "\x1b[Z", Bytes({0, 15})},
      {"SS3 Z swallowed", "\x1bOZx", "x"},
      {"page up with a modifier swallowed", "\x1b[5;5~x", "x"},
      {"insert key swallowed", "\x1b[2~x", "x"},
      {"SS3 F1 swallowed", "\x1bOPx", "x"},
      {"CSI with parameters swallowed", "\x1b[1;5Ax", "x"},
      {"delete key swallowed", "\x1b[3~x", "x"},
      {"lone Esc after the wait", "\x1b", Bytes({27})},
      {"Esc then a letter", "\x1bq", Bytes({27, 'q'})},
      {"Esc Esc", Bytes({27, 27}), Bytes({27, 27})},
      {"LF is Enter", "a\n", "a\r"},
      {"CR is Enter", "a\r", "a\r"},
      {"CR LF is one Enter", "a\r\nb", "a\rb"},
      {"CR CR LF", "\r\r\n", "\r\r"},
      {"LF LF", "\n\n", "\r\r"},
      {"DEL is Backspace", "\x7f", "\b"},
      {"0 then H passes through", Bytes({0, 72}), Bytes({0, 72})},
      {"0 then a CR passes through", Bytes({0, 13, 10}), Bytes({0, 13, 13})},
      {"0 then 0 is Ctrl-Break, read as Ctrl-C", Bytes({0, 0, 'x'}), Bytes({3, 'x'})},
      {"Ctrl-C is itself", Bytes({3}), Bytes({3})},
      {"UTF-8 e acute is its code page 437 byte", "\xc3\xa9", "\x82"},
      {"UTF-8 box corner", "\xe2\x95\x94x", "\xc9x"},
      {"UTF-8 character code page 437 lacks", "\xe2\x82\xac", "?"},
      {"four-byte UTF-8", "\xf0\x9f\x98\x80", "?"},
      {"a plain character in an overlong form is no character", "\xe0\x81\x81", "?"},
      {"a code page 437 byte that is no UTF-8 passes", "\x82x", "\x82x"},
      {"broken UTF-8 passes as it came", "\xc3x", "\xc3x"},
      {"unfinished UTF-8 at the end", "\xe2\x95", "\xe2\x95"},
      {"interrupted sequence keeps the control byte", "\x1b[\r", "\r"},
  };
  for (const Case& c : cases) EXPECT_EQ(Decode(c.in), c.want) << c.name;
}

// Esc is both a key and the start of longer sequences, so it is held back and WantsMore stays true
// until TimedOut decides that it stood alone.
TEST(KeyDecoder, EscWaitsForMoreUntilTheTimeout) {
  KeyDecoder d;
  d.Feed(27);
  EXPECT_FALSE(d.Next().has_value());
  EXPECT_TRUE(d.WantsMore());
  d.TimedOut();
  EXPECT_EQ(d.Next(), std::optional<uint8_t>(27));
  EXPECT_FALSE(d.WantsMore());

  // A sequence split across reads is still one key.
  d.Feed(27);
  d.Feed('[');
  EXPECT_TRUE(d.WantsMore());
  EXPECT_FALSE(d.Next().has_value());
  d.Feed('B');
  EXPECT_EQ(d.Next(), std::optional<uint8_t>(0));
  EXPECT_EQ(d.Next(), std::optional<uint8_t>(80));
  EXPECT_FALSE(d.Next().has_value());
}

// Enter comes out at the CR without waiting for a possible LF; the decoder has to remember the CR
// across calls to drop that LF later.
TEST(KeyDecoder, CrAndLfSplitAcrossFeedsAreOneEnter) {
  KeyDecoder d;
  d.Feed('\r');
  EXPECT_EQ(d.Next(), std::optional<uint8_t>(13));
  d.Feed('\n');
  EXPECT_FALSE(d.Next().has_value());
}

// A lone Esc is a key in its own right and survives the end of the input; Esc with a bracket is
// only a fragment and is dropped.
TEST(KeyDecoder, AnUnfinishedSequenceAtTheEndGivesNothing) {
  EXPECT_EQ(Decode("\x1b[", false), "");
  EXPECT_EQ(Decode("\x1b", false), Bytes({27}));
}

TEST(ScriptedKeyboard, GivesTheScriptThenEndsTheInput) {
  ScriptedKeyboard k(std::string("a") + std::string(kUp));
  EXPECT_EQ(k.ReadKey(), 'a');
  EXPECT_EQ(k.ReadKey(), 0);
  EXPECT_EQ(k.ReadKey(), 72);
  try {
    k.ReadKey();
    FAIL() << "no end of input";
  } catch (const RunEnd& e) {
    EXPECT_EQ(e.Kind, EndKind::InputEnded);
    EXPECT_FALSE(e.Detail.empty());
  }
}

// The order of the members matters: screen and p are both initialised from tp, so tp has to be
// declared before them.
class LineInput : public ::testing::Test {
 protected:
  TestPlatform tp;
  Screen& screen = tp.screen;
  Platform& p = tp.Get();
};

TEST_F(LineInput, EchoesBackspacesAndEndsTheLine) {
  screen.Write("> ");
  tp.keys.Push("abc\bd\r");
  EXPECT_EQ(ReadLine(p), "abd");
  EXPECT_EQ(screen.RowUtf8(1), "> abd");
  EXPECT_EQ(screen.WhereX(), 1);
  EXPECT_EQ(screen.WhereY(), 2);
}

// The prompt shares the row with the input, so an extra backspace that was echoed would move the
// cursor back into it.
TEST_F(LineInput, BackspaceOnAnEmptyLineWritesNothing) {
  screen.Write("> ");
  tp.keys.Push("\b\bx\r");
  EXPECT_EQ(ReadLine(p), "x");
  EXPECT_EQ(screen.RowUtf8(1), "> x");
}

// The second code of Up, 72, is also the letter H, so dropping only the 0 would put an H into the
// line.
TEST_F(LineInput, ExtendedKeysAreIgnoredWholly) {
  tp.keys.Push(std::string("a") + std::string(kUp) + std::string(kDown) + "b\r");
  EXPECT_EQ(ReadLine(p), "ab");
  EXPECT_EQ(screen.RowUtf8(1), "ab");
}

// With a limit of 4, e and f are dropped and not counted. The two backspaces therefore remove d
// and c, and x and y complete abxy.
TEST_F(LineInput, KeepsAtMostMaxCharactersAndEchoesNoMore) {
  tp.keys.Push("abcdef\b\bxy\r");
  EXPECT_EQ(ReadLine(p, 4), "abxy");
  EXPECT_EQ(screen.RowUtf8(1), "abxy");
}

// The backspace takes back the first e, leaving s and then cret, which just fits the limit of 5.
// The cursor stays at column 11, right after the ten characters of the prompt, even after Enter.
TEST_F(LineInput, HiddenLineShowsNothingAtAll) {
  screen.Write("Password: ");
  tp.keys.Push("se\bcret\r");
  EXPECT_EQ(ReadLineHidden(p, 5), "scret");
  EXPECT_EQ(screen.RowUtf8(1), "Password:");
  EXPECT_EQ(screen.WhereX(), 11);
  EXPECT_EQ(screen.WhereY(), 1);
}

// Status 130 is 128 plus SIGINT's 2. The three keys left are c, d and Enter; they are emptied out
// so that the second pass starts with its own script.
TEST_F(LineInput, CtrlCEndsTheRunAsSigintDoesAtAPromptOrAKeyRead) {
  for (const bool line : {true, false}) {
    SCOPED_TRACE(line ? "line" : "key");
    tp.keys.Push(std::string("ab") + char{3} + "cd\r");
    try {
      if (line) {
        ReadLine(p);
      } else {
        ReadKey(p);
        ReadKey(p);
        ReadKey(p);
      }
      ADD_FAILURE() << "Ctrl-C was taken as a key";
    } catch (const RunEnd& end) {
      EXPECT_EQ(end.Kind, EndKind::Signalled);
      EXPECT_EQ(end.Code, SIGINT);
      EXPECT_EQ(ExitStatusOf(end), 130);
    }
    EXPECT_EQ(tp.keys.Remaining(), 3u);  // nothing after it was read
    while (tp.keys.Remaining() > 0) tp.keys.ReadKey();
  }
}

// Without an Enter the two letters are not returned as a line.
TEST_F(LineInput, TheEndOfTheKeysEndsTheRun) {
  tp.keys.Push("ab");
  EXPECT_THROW(ReadLine(p), RunEnd);
}

class CountingSink : public ScreenSink {
 public:
  int Flushes = 0;
  void Flush(const Screen&) override { ++Flushes; }
};

// The flushes match the keys a, b and Enter.
TEST_F(LineInput, EveryKeyReadShowsTheScreenFirst) {
  CountingSink sink;
  screen.AttachSink(&sink);
  tp.keys.Push("ab\r");
  ReadLine(p);
  EXPECT_EQ(sink.Flushes, 3);
  // The screen belongs to the fixture and outlives the local sink, so it must not keep the
  // pointer.
  screen.AttachSink(nullptr);
}

}  // namespace
}  // namespace qz
