/*
 * Checks how SplitDosText breaks a text into lines at LF or CR LF, stops at a Ctrl-Z and cuts long
 * lines, running the table through both its string and its byte form.
 */
#include "gamedata/dos_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace qz {
namespace {

TEST(SplitDosText, LinesAsTheGameReadsThem) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"CR LF ends a line", "one\r\ntwo\r\n", {"one", "two"}},
      {"a bare LF ends a line", "one\ntwo\n", {"one", "two"}},
      {"a CR before anything else stays", "a\rb\r\nc\r", {"a\rb", "c\r"}},
      {"CR CR LF keeps one CR", "a\r\r\n", {"a\r"}},
      {"a last line without a line end counts", "one\r\ntwo", {"one", "two"}},
      {"empty lines count", "\r\n\n\r\nx", {"", "", "", "x"}},
      {"nothing is no line", "", {}},
      {"a Ctrl-Z ends the text", std::string("one\r\ntw\x1ao\r\nthree\r\n"), {"one", "tw"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(SplitDosText(c.text), c.lines);
    const std::vector<uint8_t> bytes(c.text.begin(), c.text.end());
    EXPECT_EQ(SplitDosText(bytes), c.lines);
  }
}

TEST(SplitDosText, KeepsAtMostTheCharactersAskedAndTellsWhereTheCtrlZWas) {
  std::optional<size_t> ctrlZAt;
  // The rest of abcdef is dropped, not carried into a new line. The offset counts in the uncut
  // text: 8 bytes for the first line, 5 for the second, then x at 13 and the Ctrl-Z at 14.
  EXPECT_EQ(SplitDosText("abcdef\r\nabc\r\nx\x1ay", 3, &ctrlZAt),
            (std::vector<std::string>{"abc", "abc", "x"}));
  EXPECT_EQ(ctrlZAt, std::optional<size_t>(14));

  // Cleared first, or the 14 of the call above could still be there.
  ctrlZAt.reset();
  EXPECT_EQ(SplitDosText("abc\r\n", 3, &ctrlZAt), std::vector<std::string>{"abc"});
  EXPECT_EQ(ctrlZAt, std::nullopt);
}

}  // namespace
}  // namespace qz
