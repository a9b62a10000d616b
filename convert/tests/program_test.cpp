// The real QZCONV in a game directory, as a sysop or a board's script runs it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "convert/convert_game.h"
#include "game996.h"

namespace qz {
namespace {

using namespace testing996;

struct Outcome {
  int Status = -1;
  std::string Output;
};

Outcome RunProgram(const std::string& dir) {
  const std::string command =
      "cd '" + dir + "' && '" QZ_BUILD_BIN "/QZCONV' </dev/null 2>&1";
  Outcome o;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return o;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) o.Output.append(buf, n);
  const int raw = ::pclose(pipe);
  if (WIFEXITED(raw)) o.Status = WEXITSTATUS(raw);
  return o;
}

TEST(QzconvProgram, ConvertsADotNineNineSixGameAndRefusesToRunTwice) {
  TestPlatform tp;
  WriteGame996(tp);

  const Outcome first = RunProgram(tp.Dir());
  EXPECT_EQ(first.Status, 0) << first.Output;
  EXPECT_NE(first.Output.find(kConversionCompleted), std::string::npos) << first.Output;
  EXPECT_EQ(first.Output.find("Runtime error"), std::string::npos) << first.Output;
  const auto converted = Snapshot(tp);
  EXPECT_EQ(converted.at("USERFILE.QZ"), ExpectedUserFile());
  EXPECT_EQ(converted.at("BASES.QZ"), ExpectedBasesFile());
  EXPECT_EQ(converted.at("FAME.QZ"), ExpectedFameFile());
  EXPECT_EQ(FreshNukemProblem(converted.at("NUKEM.QZ")), "");
  EXPECT_FALSE(converted.count("SHIP.QZ"));

  const Outcome second = RunProgram(tp.Dir());
  EXPECT_EQ(second.Status, 100) << second.Output;
  EXPECT_NE(second.Output.find(kNothingToConvert), std::string::npos) << second.Output;
  // The report is the last line, below the program's own output.
  const std::string report = "Runtime error 100 at 0F03:0062.\n";
  ASSERT_GE(second.Output.size(), report.size());
  EXPECT_EQ(second.Output.substr(second.Output.size() - report.size()), report) << second.Output;
  EXPECT_EQ(Snapshot(tp), converted);
}

}  // namespace
}  // namespace qz
