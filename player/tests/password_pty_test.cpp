// QZPLAYER password at a real terminal (a pseudo-terminal of 80 x 25): both
// prompts come, nothing typed is echoed, and the password is stored.
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "gamedata/names.h"
#include "gamedata/player_record.h"
#include "tests/process_helpers.h"

namespace qz::proc {
namespace {

// Polls the program's output for a text: the program's own sign.
bool Shows(Child& child, std::string_view text, milliseconds timeout = milliseconds(10000)) {
  return WaitFor([&] { return child.Output().find(text) != std::string::npos || child.Poll(); },
                 timeout) &&
         child.Output().find(text) != std::string::npos;
}

TEST(PasswordAtATerminal, IsAskedTwiceAndNeverEchoed) {
  TempDir root("qzplayer-pty");
  ASSERT_FALSE(root.Path().empty());
  const fs::path game = root.Path() / "game";
  fs::create_directories(game);
  ASSERT_TRUE(MakeSampleGame(game, 3));

  SpawnOptions opt;
  opt.dir = game;
  opt.input = Input::Pty;
  opt.env = {"TERM=xterm"};
  auto child = Spawn({Program("QZPLAYER"), "password", "2"}, opt);
  ASSERT_TRUE(child->Started());
  ASSERT_TRUE(Shows(*child, "New password for ")) << child->Output();
  ASSERT_TRUE(child->Send("Zebra7\r"));
  ASSERT_TRUE(Shows(*child, "Type it again: ")) << child->Output();
  ASSERT_TRUE(child->Send("zebra7\r"));
  const Outcome o = child->Finish(milliseconds(10000));
  ASSERT_TRUE(o.finished && o.exited) << child->Output();
  EXPECT_EQ(o.status, 0) << child->Output();
  const std::string out = child->Output();
  EXPECT_EQ(out.find("ebra7"), std::string::npos) << out;
  EXPECT_NE(out.find("password set"), std::string::npos) << out;

  const std::string users = ReadAll(game / std::string(kUserFile));
  std::array<uint8_t, kPlayerRecordSize> raw{};
  for (size_t i = 0; i < raw.size(); ++i)
    raw[i] = static_cast<uint8_t>(users.at(2 * kPlayerRecordSize + i));
  EXPECT_EQ(DecodePlayerRecord(raw).Password.Text(), "ZEBRA7");
}

}  // namespace
}  // namespace qz::proc
