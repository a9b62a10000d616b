// The built QZPLAYER on a sample game: a password from a pipe, a setting,
// a refusal; the statuses, what standard error says and what the files hold.
#include <gtest/gtest.h>

#include <regex>

#include "gamedata/names.h"
#include "gamedata/player_record.h"
#include "tests/process_helpers.h"

namespace qz::proc {
namespace {

// Every test gets its own temporary root with a sample game in its game folder. The captured
// stdout and stderr lie beside that folder, not in it, so the program under test does not find
// them among the game's files.
class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(root_.Path().empty());
    game_ = root_.Path() / "game";
    fs::create_directories(game_);
    ASSERT_TRUE(MakeSampleGame(game_, 4));
  }
  struct Run {
    Outcome outcome;
    std::string out, err;
  };
  // Standard input is a pipe in every run, even when there is nothing to send, so the child never
  // sees a terminal. The two output files are read only after Finish has waited, for up to 20
  // seconds.
  Run Qzplayer(const std::vector<std::string>& args, std::string_view input = {}) {
    std::vector<std::string> argv{Program("QZPLAYER")};
    argv.insert(argv.end(), args.begin(), args.end());
    SpawnOptions opt{game_, root_.Path() / "stdout"};
    opt.errLog = root_.Path() / "stderr";
    opt.input = Input::Pipe;
    auto child = Spawn(argv, opt);
    EXPECT_TRUE(child->Started());
    if (!input.empty()) {
      EXPECT_TRUE(child->Send(input));
    }
    // With no input this gives the child an immediate end of input, so a read there cannot wait
    // for ever.
    child->CloseInput();
    Run r;
    r.outcome = child->Finish(milliseconds(20000));
    r.out = ReadAll(root_.Path() / "stdout");
    r.err = ReadAll(root_.Path() / "stderr");
    return r;
  }
  // The slot number is itself the record index: slot 2 starts at 2 * kPlayerRecordSize, and one
  // record lies before slot 1. A file too short for the slot makes at() throw.
  PlayerRecord Slot(uint32_t n) {
    const std::string users = ReadAll(game_ / std::string(kUserFile));
    std::array<uint8_t, kPlayerRecordSize> raw{};
    for (size_t i = 0; i < raw.size(); ++i)
      raw[i] = static_cast<uint8_t>(users.at(n * kPlayerRecordSize + i));
    return DecodePlayerRecord(raw);
  }

  TempDir root_{"qzplayer-program"};
  fs::path game_;
};

TEST_F(ProgramTest, SetsAPasswordFromAPipeAndTellsItWithATimeStamp) {
  const std::string name = Slot(2).Name.Text();
  const Run r = Qzplayer({"password", "2", "--stdin"}, "Sesame\r\n");
  ASSERT_TRUE(r.outcome.finished && r.outcome.exited);
  EXPECT_EQ(r.outcome.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  // regex_match needs the whole text to match, so an extra line on standard error fails too. The
  // name goes into the pattern unescaped and must hold no regex characters.
  EXPECT_TRUE(std::regex_match(
      r.err, std::regex("QZPLAYER [0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}: slot 2 " +
                        name + ": password set\n")))
      << r.err;
  EXPECT_EQ(Slot(2).Password.Text(), "SESAME");
}

// 1000001 is one past the ceiling and 1000000 is the ceiling itself, so the two runs fix the limit
// from both sides.
TEST_F(ProgramTest, SetsFieldsAndRefusesWhatIsOutOfRange) {
  const std::string before = ReadAll(game_ / std::string(kUserFile));
  const Run refused = Qzplayer({"set", "2", "BankBalance", "1000001"});
  EXPECT_EQ(refused.outcome.status, 8);
  EXPECT_EQ(refused.err,
            "QZPLAYER: BankBalance takes 0 to 1000000; \"1000001\" is not one of them; nothing was "
            "changed.\n");
  EXPECT_EQ(ReadAll(game_ / std::string(kUserFile)), before);

  const Run set = Qzplayer({"set", "2", "BankBalance", "1000000", "Items4", "galacticom"});
  EXPECT_EQ(set.outcome.status, 0) << set.err;
  EXPECT_EQ(Slot(2).BankBalance, 1000000);
  // Fields are numbered from 1 and the array from 0: Items4 is Items[3]. The name given in lower
  // case was found in the item table as number 8.
  EXPECT_EQ(Slot(2).Items[3], 8);

  const Run shown = Qzplayer({"show", "2"});
  EXPECT_EQ(shown.outcome.status, 0);
  EXPECT_NE(shown.out.find("Bank balance       1000000 crystals"), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find("4 Galacticom (8)"), std::string::npos) << shown.out;
}

TEST_F(ProgramTest, AskingAtATerminalThatIsNotThereIsRefused) {
  const std::string before = ReadAll(game_ / std::string(kUserFile));
  // The line is there to be read, but without --stdin it must not be taken as the password.
  const Run r = Qzplayer({"password", "2"}, "sesame\n");
  EXPECT_EQ(r.outcome.status, 1);
  EXPECT_NE(r.err.find("with --stdin"), std::string::npos) << r.err;
  EXPECT_EQ(ReadAll(game_ / std::string(kUserFile)), before);
}

}  // namespace
}  // namespace qz::proc
