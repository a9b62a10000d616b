// The real QZCONV in a game directory, as a sysop or a board's script runs it.
#include <gtest/gtest.h>

#include <string>

#include "convert/convert_game.h"
#include "convert/testing/game996.h"
#include "testing/temp_dir.h"
#include "tests/process_helpers.h"

namespace qz {
namespace {

using namespace testing996;

struct Outcome {
  int Status = -1;
  std::string Output;
};

// QZCONV in `dir`, its input from the null device, standard output and error
// together in one log kept outside the game directory.
Outcome RunProgram(const std::string& dir) {
  const TemporaryDirectory logs("qz-qzconv");
  proc::SpawnOptions opt;
  opt.dir = dir;
  opt.log = logs.Path() / "qzconv.log";
  const proc::Outcome run = proc::RunProgram({proc::Program("QZCONV")}, opt);
  Outcome o;
  o.Output = run.output;
  if (run.finished && run.exited) o.Status = run.status;
  return o;
}

TEST(QzconvProgram, ConvertsADotNineNineSixGameAndFindsNothingToDoTheSecondTime) {
  TestPlatform tp;
  WriteGame996(tp);

  const Outcome first = RunProgram(tp.Dir());
  EXPECT_EQ(first.Status, 0) << first.Output;
  EXPECT_NE(first.Output.find("Conversion Completed."), std::string::npos) << first.Output;
  EXPECT_EQ(first.Output.find("Runtime error"), std::string::npos) << first.Output;
  const auto converted = Snapshot(tp);
  EXPECT_EQ(converted.at("USERFILE.QZ"), ExpectedUserFile());
  EXPECT_EQ(converted.at("BASES.QZ"), ExpectedBasesFile());
  EXPECT_EQ(converted.at("FAME.QZ"), ExpectedFameFile());
  EXPECT_EQ(FreshNukemProblem(converted.at("NUKEM.QZ")), "");
  EXPECT_FALSE(converted.count("SHIP.QZ"));

  // A board's upgrade script runs it again: a success that changes nothing.
  const Outcome second = RunProgram(tp.Dir());
  EXPECT_EQ(second.Status, 0) << second.Output;
  EXPECT_NE(second.Output.find(kNothingToConvert), std::string::npos) << second.Output;
  EXPECT_NE(second.Output.find(kNothingChanged), std::string::npos) << second.Output;
  EXPECT_EQ(second.Output.find("Runtime error"), std::string::npos) << second.Output;
  EXPECT_EQ(Snapshot(tp), converted);
}

TEST(QzconvProgram, ARefusedGameIsReportedOnBothOutputs) {
  TestPlatform tp;
  WriteGame996(tp);
  tp.WriteFile("BASES.QZ", OldBasesFile().substr(0, 1000));
  const auto before = Snapshot(tp);
  const Outcome o = RunProgram(tp.Dir());
  EXPECT_EQ(o.Status, 100) << o.Output;
  // The report is the last line of standard output, below the program's
  // own; standard error says which file and why.
  const std::string report = "Runtime error 100 at 0103:0012.\n";
  const std::string err =
      "QZCONV: BASES.QZ: cannot convert: is 1000 bytes long; expected 1674 (.996) or 1705 (.997) "
      "bytes (run-time error 100 at 0103:0012)\n";
  ASSERT_GE(o.Output.size(), report.size() + err.size());
  EXPECT_EQ(o.Output.substr(o.Output.size() - report.size() - err.size()), report + err)
      << o.Output;
  EXPECT_EQ(Snapshot(tp), before);
}

}  // namespace
}  // namespace qz
