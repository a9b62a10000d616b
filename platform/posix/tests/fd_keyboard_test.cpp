// The keyboard on a file descriptor, read from a pipe.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "platform/posix/terminal_io.h"
#include "platform/run_end.h"

namespace qz {
namespace {

// Builds the expected text from numbers because it holds a 0 byte, at which a string made from a
// plain literal would stop.
std::string Bytes(std::initializer_list<int> v) {
  std::string s;
  for (int c : v) s.push_back(static_cast<char>(c));
  return s;
}

class PipeKeyboard : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(pipe(fds_), 0); }
  void TearDown() override {
    close(fds_[0]);
    if (fds_[1] >= 0) close(fds_[1]);
  }
  void Send(std::string_view bytes) {
    ASSERT_EQ(write(fds_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  void CloseWriter() {
    close(fds_[1]);
    // The -1 tells TearDown that the write end is gone, so the descriptor isn't closed twice.
    fds_[1] = -1;
  }
  int fds_[2] = {-1, -1};
};

TEST_F(PipeKeyboard, DecodesThenReportsTheEndOfInput) {
  auto keys = MakeTerminalKeyboard(fds_[0]);
  // ESC [ A is the Up arrow and reads as 0, 72; CR LF gives a single 13; the last ESC has nothing
  // after it and stays 27.
  Send("\x1b[Ax\r\n\x1b");
  CloseWriter();
  std::string got;
  try {
    for (;;) got.push_back(static_cast<char>(keys->ReadKey()));
  } catch (const RunEnd& e) {
    EXPECT_EQ(e.Kind, EndKind::InputEnded);
    EXPECT_EQ(e.Detail, "keyboard input ended");
  }
  EXPECT_EQ(got, Bytes({0, 72, 'x', 13, 27}));
}

}  // namespace
}  // namespace qz
