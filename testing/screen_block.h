// A block of the screen as one text, for comparing a whole screen (or a part
// of it) in one assertion: rows y1 to y2, columns x1 to x2, each row as UTF-8
// with its trailing blanks cut and ended by '\n'.
//
//   EXPECT_TRUE(SameRows(ScreenBlock(tp.screen), R"screen(...)screen"));
//
// A failure lists each row that differs, as shown and as expected, in UTF-8
// (GoogleTest's own diff of two strings shows box characters as escapes).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/screen.h"

namespace qz {

inline std::string ScreenBlock(const Screen& s, int y1 = 1, int y2 = Screen::kRows, int x1 = 1,
                               int x2 = Screen::kColumns) {
  std::string text;
  for (int y = y1; y <= y2; ++y) text += s.RowUtf8(y, x1, x2) + "\n";
  return text;
}

// Two blocks of rows ended by '\n', the same row for row.
inline ::testing::AssertionResult SameRows(std::string_view shown, std::string_view expected) {
  const auto rows = [](std::string_view text) {
    std::vector<std::string_view> out;
    while (!text.empty()) {
      const size_t end = text.find('\n');
      out.push_back(text.substr(0, end));
      text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    return out;
  };
  const std::vector<std::string_view> got = rows(shown), want = rows(expected);
  std::string differences;
  for (size_t i = 0; i < got.size() || i < want.size(); ++i) {
    const std::string_view g = i < got.size() ? got[i] : "(no row)";
    const std::string_view w = i < want.size() ? want[i] : "(no row)";
    if (g == w) continue;
    differences += "row " + std::to_string(i + 1) + "\n  shown:    " + std::string(g) +
                   "\n  expected: " + std::string(w) + "\n";
  }
  if (differences.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the rows differ:\n" << differences;
}

}  // namespace qz
