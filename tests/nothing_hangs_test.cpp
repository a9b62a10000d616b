// Nothing hangs: a FIFO, socket or directory under a game file's name is
// refused at once with a line that names it, and every program held where it
// waits (its output to a terminal stopped with Ctrl-S) ends at the stop
// signals its manual page lists.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>

#include <csignal>
#include <fstream>

#include "tests/process_helpers.h"

namespace qz::proc {
namespace {

class NothingHangsTest : public ::testing::Test {
 protected:
  fs::path Game(const std::string& name) {
    const fs::path dir = root_.Path() / name;
    fs::create_directories(dir);
    EXPECT_TRUE(MakeSampleGame(dir));
    WriteAll(dir / "SHIP.QZ", ShipNotStampedToday());
    return dir;
  }
  TempDir root_{"qz-nothing-hangs"};
};

struct FifoCase {
  const char* name;
  std::vector<std::string> args;  // after the program
  const char* program;
  const char* fifo;  // the game file that is a FIFO
  const char* keys;  // for QZCONFIG: Exit, then no save
  int status;
  const char* errLine;  // the line on standard error ("" for QZVIEW)
  const char* outLine;  // a line on standard output
};

// No writer ever opens the FIFO: a program that opened it to read would wait
// for good (the run's bound would then kill it, and the case fails).
TEST_F(NothingHangsTest, AFifoUnderAGameFilesNameIsRefusedAtOnceAndNamed) {
  const std::vector<FifoCase> cases = {
      {"maint-config",
       {},
       "MAINTQZ",
       "QZCONFIG.DAT",
       "",
       1,
       "MAINTQZ: QZCONFIG.DAT: not a regular file (halt 1)\n",
       "Halt Code = 1\n"},
      {"maint-news",
       {"X"},
       "MAINTQZ",
       "FRONTIER.QZ",
       "",
       5,
       "MAINTQZ: FRONTIER.QZ: cannot open: not a regular file (run-time error 5 at 0501:0000)\n",
       "Exitcode = 5\n"},
      {"maint-map",
       {},
       "MAINTQZ",
       "ZAVERUS.MP2",
       "",
       5,
       "MAINTQZ: ZAVERUS.MP2: cannot open: not a regular file (run-time error 5 at 1601:0000)\n",
       "Unknown Error\n"},
      {"maint-players",
       {},
       "MAINTQZ",
       "USERFILE.QZ",
       "",
       5,
       "MAINTQZ: USERFILE.QZ: cannot open for reading and writing: not a regular file "
       "(run-time error 5 at 0F01:0000)\n",
       "Exitcode = 5\n"},
      {"conv",
       {},
       "QZCONV",
       "USERFILE.QZ",
       "",
       5,
       "QZCONV: USERFILE.QZ: cannot open: not a regular file (run-time error 5 at 0F01:0000)\n",
       "Runtime error 5 at 0F01:0000.\n"},
      {"config",
       {},
       "QZCONFIG",
       "QZCONFIG.DAT",
       "\x1b[A\rN",
       5,
       "QZCONFIG: QZCONFIG.DAT: cannot open: not a regular file (run-time error 5 at 1001:0000)\n",
       "Runtime error 5 at 1001:0000.\n"},
      {"view",
       {"--check"},
       "QZVIEW",
       "FRONTIER.QZ",
       "",
       2,
       "",
       "error: FRONTIER.QZ: not a regular file (a directory, FIFO, socket or device stands "
       "there); every daily run ends with this run-time error.\n"},
  };
  for (const FifoCase& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = Game(c.name);
    fs::remove(dir / c.fifo);
    ASSERT_EQ(::mkfifo((dir / c.fifo).c_str(), 0664), 0);
    std::vector<std::string> argv = {Program(c.program)};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    SpawnOptions opt{dir, root_.Path() / (std::string(c.name) + ".log"),
                     *c.keys ? Input::Pipe : Input::DevNull};
    opt.errLog = root_.Path() / (std::string(c.name) + ".err");
    auto child = Spawn(argv, opt);
    child->Send(c.keys);
    child->CloseInput();
    const Outcome o = child->Finish(milliseconds(10000));
    ASSERT_TRUE(o.finished) << "still waiting on the FIFO";
    ASSERT_TRUE(o.exited);
    EXPECT_EQ(o.status, c.status) << o.output;
    EXPECT_EQ(ReadAll(opt.errLog), c.errLine);
    EXPECT_TRUE(Contains(o.output, c.outLine)) << o.output;
    EXPECT_TRUE(fs::is_fifo(dir / c.fifo));  // left where it was
  }
}

// The system call a process is blocked in, from /proc (-1 when running or gone).
long BlockedIn(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
  long number = -1;
  if (!(in >> number)) return -1;
  return number;
}

struct HoldCase {
  const char* name;
  const char* program;
  std::vector<std::string> args;
  bool v996;  // a .996 game, so that QZCONV has work to do
  int signal;
};

// Ctrl-S stops the terminal's output: the program's next write waits until
// Ctrl-Q. A stop signal that interrupts that write must still end the run,
// though the terminal never takes another byte.
TEST_F(NothingHangsTest, AProgramWaitingOnAStoppedTerminalEndsAtAStopSignal) {
  const std::vector<HoldCase> cases = {
      {"maint-term", "MAINTQZ", {"X"}, false, SIGTERM},
      {"maint-hup", "MAINTQZ", {"X"}, false, SIGHUP},
      {"config-term", "QZCONFIG", {}, false, SIGTERM},
      {"config-hup", "QZCONFIG", {}, false, SIGHUP},
      {"config-int", "QZCONFIG", {}, false, SIGINT},
      {"conv-term", "QZCONV", {}, true, SIGTERM},
      {"view-term", "QZVIEW", {}, false, SIGTERM},
      {"view-hup", "QZVIEW", {}, false, SIGHUP},
      {"view-int", "QZVIEW", {}, false, SIGINT},
  };
  for (const HoldCase& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = root_.Path() / c.name;
    fs::create_directories(dir);
    if (c.v996) {
      ASSERT_EQ(RunProgram({Tool("qz-sample-game"), "--v996", dir.string()},
                           {root_.Path(), root_.Path() / "v996.log"})
                    .status,
                0);
    } else {
      ASSERT_TRUE(MakeSampleGame(dir));
    }
    std::vector<std::string> argv = {Program(c.program)};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    SpawnOptions opt{dir, {}, Input::Pty};
    opt.env = {"TERM=xterm", "LANG=C.UTF-8"};
    auto child = Spawn(argv, opt);
    ASSERT_TRUE(child->Started());
    child->Send("\x13");  // Ctrl-S, before the program has written much
    // The sign: the program sits in a write the terminal does not take. A
    // program that drew its whole screen before the Ctrl-S took hold waits
    // for a key instead; a resize makes it draw the screen again, into the
    // stopped terminal.
    ASSERT_TRUE(WaitFor(
        [&] {
          const long call = BlockedIn(child->Pid());
          if (call == SYS_write || child->Poll()) return true;
          if (call == SYS_poll || call == SYS_read) ::kill(child->Pid(), SIGWINCH);
          return false;
        },
        milliseconds(10000)));
    ASSERT_FALSE(child->Poll()) << "ended before it was held";
    child->Signal(c.signal);
    const Outcome o = child->Finish(milliseconds(10000));
    ASSERT_TRUE(o.finished) << "the stop signal did not end it";
    ASSERT_TRUE(o.exited);
    EXPECT_EQ(o.status, 128 + c.signal);
  }
}

}  // namespace
}  // namespace qz::proc
