// The child-process runner itself, on a probe program that shows what it was
// given: the arguments arrive as they were (blanks, quotes and backslashes
// included), the current directory and extra variables are set, the input
// comes from the pipe or the null device, the outputs go where asked and in
// the order written, and the exit status comes back, an overrunning child
// being ended.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/child_process.h"
#include "testing/temp_dir.h"

namespace qz::proc {
namespace {

const std::string kProbe = QZ_CHILD_PROBE;

class ChildProcessTest : public ::testing::Test {
 protected:
  SpawnOptions Options(Input in = Input::DevNull) {
    return {dir_.Path(), logs_.Path() / ("run" + std::to_string(++runs_) + ".log"), in};
  }
  Outcome Probe(const std::vector<std::string>& args, const SpawnOptions& opt) {
    std::vector<std::string> argv{kProbe};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProgram(argv, opt);
  }

  TemporaryDirectory dir_{"qz-runner-dir"};
  TemporaryDirectory logs_{"qz-runner-logs"};
  int runs_ = 0;
};

TEST_F(ChildProcessTest, ArgumentsArriveAsTheyWere) {
  const std::vector<std::string> args = {
      "plain",
      "two words",
      "",
      "tab\there",
      "a \"quoted\" word",
      "\"",
      "ends with a backslash\\",
      "ends with two\\\\",
      "C:\\Program Files\\",
      "\\\\server\\share\\\"x\"",
      "back\\slash",
  };
  std::vector<std::string> probe{"args"};
  probe.insert(probe.end(), args.begin(), args.end());
  const Outcome o = Probe(probe, Options());
  ASSERT_TRUE(o.finished && o.exited) << o.output;
  EXPECT_EQ(o.status, 0);
  std::string want;
  for (const std::string& a : args) want += a + '\0';
  EXPECT_EQ(o.output, want);
}

TEST_F(ChildProcessTest, CurrentDirectoryAndEnvironment) {
  const Outcome cwd = Probe({"cwd"}, Options());
  ASSERT_EQ(cwd.status, 0) << cwd.output;
  EXPECT_TRUE(fs::equivalent(fs::u8path(cwd.output), dir_.Path())) << cwd.output;

  SpawnOptions opt = Options();
  opt.env = {"QZ_RUNNER_PROBE=a value", "PATH=replaced"};
  EXPECT_EQ(Probe({"env", "QZ_RUNNER_PROBE"}, opt).output, "a value");
  EXPECT_EQ(Probe({"env", "PATH"}, opt).output, "replaced");
  EXPECT_EQ(Probe({"env", "QZ_RUNNER_PROBE"}, Options()).output, "(unset)");
}

TEST_F(ChildProcessTest, InputFromThePipeOrTheNullDevice) {
  // More than a pipe holds at once, so Send must wait for the child to read.
  const std::string keys = "keys \x1b[A\rN and a long tail " + std::string(100000, 'k');
  auto child = Spawn({kProbe, "stdin"}, Options(Input::Pipe));
  ASSERT_TRUE(child->Started());
  EXPECT_TRUE(child->Send(keys));
  child->CloseInput();
  const Outcome piped = child->Finish(milliseconds(20000));
  ASSERT_TRUE(piped.finished && piped.exited);
  EXPECT_EQ(piped.output, keys);
  // The child has ended and closed its end: the bytes are dropped.
  auto ended = Spawn({kProbe, "exit", "0"}, Options(Input::Pipe));
  EXPECT_EQ(ended->Finish(milliseconds(20000)).status, 0);
  EXPECT_FALSE(ended->Send("late"));

  const Outcome none = Probe({"stdin"}, Options());
  ASSERT_TRUE(none.finished && none.exited);
  EXPECT_EQ(none.output, "");
}

TEST_F(ChildProcessTest, OutputsTogetherInTheirOrderOrApart) {
  const Outcome together = Probe({"streams"}, Options());
  EXPECT_EQ(together.output, "out 1\nerr 1\nout 2\n");

  SpawnOptions opt = Options();
  opt.errLog = logs_.Path() / "err.log";
  const Outcome apart = Probe({"streams"}, opt);
  EXPECT_EQ(apart.output, "out 1\nout 2\n");
  EXPECT_EQ(ReadAll(opt.errLog), "err 1\n");
}

TEST_F(ChildProcessTest, ExitStatusesAndAnOverrunningChild) {
  struct Case {
    const char* code;
    int status;
  };
  const Case cases[] = {
      {"0", 0},
      {"3", 3},
      {"255", 255},
#ifdef _WIN32
      // A crash's exception code, as Windows reports it (0xC0000005).
      {"-1073741819", -1073741819},
#endif
  };
  for (const Case& c : cases) {
    const Outcome o = Probe({"exit", c.code}, Options());
    EXPECT_TRUE(o.finished && o.exited) << c.code;
    EXPECT_EQ(o.status, c.status) << c.code;
  }

  auto child = Spawn({kProbe, "wait"}, Options());
  ASSERT_TRUE(child->Started());
  EXPECT_FALSE(child->Poll());
  const Outcome o = child->Finish(milliseconds(100));
  EXPECT_FALSE(o.finished);
  EXPECT_FALSE(o.exited);
  EXPECT_TRUE(child->Poll()) << "ended and waited for";
}

}  // namespace
}  // namespace qz::proc
