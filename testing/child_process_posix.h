// The tests' child-process runner on POSIX machines (included by
// child_process.h, not on its own): fork and exec; the output in a log file,
// on a pseudo-terminal or a pipe read here; the input from /dev/null, a pipe
// or the terminal; an optional file-size limit, an optional fixed date
// (libfaketime preloaded into the program itself), an optional ordinary
// user; a bounded wait that kills a child which overruns.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace qz::proc {

// libfaketime's preload library, as Debian's libfaketime package (the one
// the faketime package depends on) installs it, looked for once: first among the
// files dpkg lists for the package of this machine's architecture, then in
// the usual directories (/usr/lib/<multiarch>/faketime, /usr/lib/faketime,
// /usr/lib64/faketime, /usr/local/lib/faketime). Empty when it is not there.
inline const std::string& LibFaketime() {
  static const std::string found = [] {
    const std::string name = "/faketime/libfaketime.so.1";
    auto usable = [](const std::string& file) {
      return !file.empty() && ::access(file.c_str(), R_OK) == 0;
    };
    if (FILE* p =
            ::popen("dpkg -L \"libfaketime:$(dpkg --print-architecture)\" 2>/dev/null", "r")) {
      std::string listed, line;
      char buf[4096];
      while (std::fgets(buf, sizeof buf, p) != nullptr) {
        line = buf;
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        if (listed.empty() && line.ends_with(name) && usable(line)) listed = line;
      }
      ::pclose(p);
      if (!listed.empty()) return listed;
    }
    std::error_code ec;
    for (const auto& e : fs::directory_iterator("/usr/lib", ec)) {
      const std::string candidate = e.path().string() + name;
      if (usable(candidate)) return candidate;
    }
    for (const char* dir : {"/usr/lib", "/usr/lib64", "/usr/local/lib"})
      if (usable(dir + name)) return dir + name;
    return std::string();
  }();
  return found;
}

// What libfaketime, as it loads into a program, names the semaphore and the
// shared memory it makes for the program and its children (in /dev/shm,
// after the program's process id). The library removes them when the program
// exits normally, not when it is killed.
inline std::array<fs::path, 2> FaketimeEntries(pid_t pid) {
  const std::string id = std::to_string(pid);
  return {fs::path("/dev/shm/faketime_shm_" + id), fs::path("/dev/shm/sem.faketime_sem_" + id)};
}

// The user and group of SpawnOptions::asOrdinaryUser.
inline constexpr uid_t kOrdinaryUser = 65534;
inline constexpr gid_t kOrdinaryGroup = 65534;

// One child process. Destroyed while running, it is killed and reaped.
class Child {
 public:
  Child() = default;
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child() {
    if (pid_ > 0 && !reaped_) {
      ::kill(pid_, SIGKILL);
      Reap(true);
    }
    StopReader();
    if (inFd_ >= 0) ::close(inFd_);
    if (captureFd_ >= 0 && captureFd_ != inFd_) ::close(captureFd_);
    if (slaveFd_ >= 0) ::close(slaveFd_);
  }

  bool Started() const { return pid_ > 0; }
  pid_t Pid() const { return pid_; }
  void Signal(int sig) const {
    if (pid_ > 0 && !reaped_) ::kill(pid_, sig);
  }
  // Bytes for the child's input (pipe or terminal).
  // A child that has already ended (a program that stops at start-up) has
  // closed its end: the bytes are then dropped, and the test is not killed
  // by SIGPIPE.
  // True when every byte was written.
  bool Send(std::string_view bytes) const {
    if (inFd_ < 0) return false;
    if (bytes.empty()) return true;
    ::signal(SIGPIPE, SIG_IGN);
    const ssize_t n = ::write(inFd_, bytes.data(), bytes.size());
    return n == static_cast<ssize_t>(bytes.size());
  }
  void CloseInput() {
    if (inFd_ >= 0 && slaveFd_ < 0) {
      ::close(inFd_);
      inFd_ = -1;
    }
  }
  // The output so far.
  std::string Output() const {
    if (captureFd_ >= 0) {
      std::lock_guard<std::mutex> l(captureMutex_);
      return captured_;
    }
    return ReadAll(log_);
  }
  // The terminal's modes as the child left them (Input::Pty only): read from
  // the terminal while it is open here, then as Finish last read them.
  bool TerminalModes(termios& t) const {
    if (slaveFd_ >= 0) return ::tcgetattr(slaveFd_, &t) == 0;
    if (haveModesAtEnd_) t = modesAtEnd_;
    return haveModesAtEnd_;
  }

  // The terminal changes size (Input::Pty only): the child gets SIGWINCH.
  bool Resize(int columns, int rows) const {
    if (slaveFd_ < 0 && inFd_ < 0) return false;
    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(columns);
    return ::ioctl(inFd_, TIOCSWINSZ, &ws) == 0;
  }

  // True once the child has ended (reaped here).
  bool Poll() { return Reap(false); }
  // Waits at most `timeout`; a child still running then is killed.
  Outcome Finish(milliseconds timeout) {
    Outcome o;
    if (pid_ <= 0) return o;
    const auto deadline = Clock::now() + timeout;
    while (!Poll() && Clock::now() < deadline) std::this_thread::sleep_for(milliseconds(2));
    if (!reaped_) {
      ::kill(pid_, SIGKILL);
      Reap(true);
    } else {
      o.finished = true;
    }
    if (captureFd_ >= 0) DrainCapture();
    StopReader();
    o.exited = WIFEXITED(raw_);
    o.status = o.exited ? WEXITSTATUS(raw_) : -1;
    o.signal = WIFSIGNALED(raw_) ? WTERMSIG(raw_) : 0;
    o.output = Output();
    return o;
  }
  Clock::time_point StartTime() const { return start_; }
  Clock::time_point EndTime() const { return end_; }

  friend std::unique_ptr<Child> Spawn(const std::vector<std::string>& argv,
                                      const SpawnOptions& opt);

 private:
  // Reaps the child once it has ended (waiting for that when `block`). A
  // child on a fixed date first loses the libfaketime entries named after
  // it that were not there before it started: the library leaves them
  // behind when the program is killed. That happens before the reaping,
  // while the process id cannot be anyone else's.
  bool Reap(bool block) {
    if (reaped_) return true;
    if (pid_ <= 0) return false;
    siginfo_t info{};
    int r = 0;
    while ((r = ::waitid(P_PID, static_cast<id_t>(pid_), &info,
                         WEXITED | WNOWAIT | (block ? 0 : WNOHANG))) != 0 &&
           errno == EINTR) {}
    if (r != 0 || info.si_pid != pid_) return false;
    if (fakeTime_) {
      const auto entries = FaketimeEntries(pid_);
      for (size_t i = 0; i < entries.size(); ++i)
        if (!entriesBefore_[i]) ::unlink(entries[i].c_str());
    }
    int raw = 0;
    ::waitpid(pid_, &raw, 0);
    reaped_ = true;
    raw_ = raw;
    end_ = Clock::now();
    return true;
  }

  void StopReader() {
    stop_ = true;
    if (reader_.joinable()) reader_.join();
  }
  // After the child ended: waits until the reader has taken everything the
  // child wrote, that is until end of file of the capture, once every writer
  // has closed it. The terminal's slave side held here is closed first (its
  // modes kept for TerminalModes), or the master side would never see its
  // end. Bounded, for a descendant that keeps the output open.
  void DrainCapture() {
    if (slaveFd_ >= 0) {
      haveModesAtEnd_ = ::tcgetattr(slaveFd_, &modesAtEnd_) == 0;
      ::close(slaveFd_);
      slaveFd_ = -1;
    }
    const auto bound = Clock::now() + kDrainBound;
    while (!drained_ && Clock::now() < bound) std::this_thread::sleep_for(milliseconds(1));
  }
  static constexpr milliseconds kDrainBound{5000};

  pid_t pid_ = -1;
  bool reaped_ = false;
  int raw_ = 0;
  bool fakeTime_ = false;                // started with libfaketime preloaded
  std::array<bool, 2> entriesBefore_{};  // which of FaketimeEntries(pid_) were there already
  int inFd_ = -1;                        // pipe write end, or the terminal's master side
  int slaveFd_ = -1;                     // the terminal's slave side, kept for its modes
  int captureFd_ = -1;  // the output read here: the terminal's master side, or a pipe
  fs::path log_;
  Clock::time_point start_{}, end_{};
  std::thread reader_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> drained_{false};  // the reader saw the end of the capture
  termios modesAtEnd_{};
  bool haveModesAtEnd_ = false;
  mutable std::mutex captureMutex_;
  std::string captured_;
};

// Starts argv[0] with the arguments. Only async-signal-safe calls run in the
// child between fork and exec.
inline std::unique_ptr<Child> Spawn(const std::vector<std::string>& argv,
                                    const SpawnOptions& given) {
  // On a terminal the programs go by TERM and the locale: an xterm in UTF-8
  // unless the test says otherwise, whatever this process's own are.
  SpawnOptions terminal = given;
  if (given.input == Input::Pty) {
    auto set = [&](const char* name) {
      for (const std::string& v : given.env)
        if (v.starts_with(std::string(name) + "=")) return true;
      return false;
    };
    if (!set("TERM")) terminal.env.push_back("TERM=xterm");
    if (!set("LC_ALL")) terminal.env.push_back("LC_ALL=C.UTF-8");
  }
  const SpawnOptions& opt = terminal;
  auto c = std::make_unique<Child>();
  c->log_ = opt.log;
  std::vector<std::string> args = argv;
  std::vector<char*> cargs;
  for (auto& a : args) cargs.push_back(a.data());
  cargs.push_back(nullptr);
  const std::string dir = opt.dir.string();
  const std::string log = opt.log.string();
  const std::string errLog = opt.errLog.string();

  // The environment: this one's; on a fixed date, this one's without any
  // preload or libfaketime setting of its own, with the library and the date
  // added. Without FAKETIME_SHARED the library makes its own entries, named
  // after the program, and Reap removes them if the program leaves them.
  std::vector<std::string> env;
  std::vector<char*> cenv;
  const bool faked = !opt.fakeTime.empty() || opt.clockSpeed > 1;
  if (faked && LibFaketime().empty()) {
    ADD_FAILURE() << "libfaketime is not installed: install Debian's libfaketime package "
                     "(apt-get install libfaketime); scripts/setup.sh does it";
    return c;
  }
  const bool ownEnvironment = faked || !opt.env.empty();
  if (ownEnvironment) {
    auto setByOptions = [&](const std::string& var) {
      for (const std::string& v : opt.env) {
        const size_t eq = v.find('=');
        if (var.compare(0, eq + 1, v, 0, eq + 1) == 0) return true;
      }
      return false;
    };
    for (char** e = ::environ; *e != nullptr; ++e) {
      const std::string var = *e;
      if (faked && (var.starts_with("LD_PRELOAD=") || var.starts_with("FAKETIME"))) continue;
      if (setByOptions(var)) continue;
      env.push_back(var);
    }
    if (faked) {
      env.push_back("LD_PRELOAD=" + LibFaketime());
      std::string clock = opt.fakeTime.empty() ? "+0" : "@" + opt.fakeTime;
      if (opt.clockSpeed > 1) clock += " x" + std::to_string(opt.clockSpeed);
      env.push_back("FAKETIME=" + clock);
    }
    for (const std::string& v : opt.env) env.push_back(v);
    for (auto& v : env) cenv.push_back(v.data());
    cenv.push_back(nullptr);
  }
  char** const childEnv = ownEnvironment ? cenv.data() : ::environ;
  // On a fixed date the child waits for a byte on this pipe before it
  // starts the program, so that the library's entries that were there
  // before it are noted first.
  int goFds[2] = {-1, -1};
  if (faked && ::pipe2(goFds, O_CLOEXEC) != 0) return c;

  int pipeFds[2] = {-1, -1};
  int outFds[2] = {-1, -1};
  const bool captureOutput = opt.fileSizeLimit != 0 && opt.input != Input::Pty;
  if (captureOutput && ::pipe2(outFds, O_CLOEXEC) != 0) return c;
  int master = -1;
  std::string slaveName;
  if (opt.input == Input::Pipe) {
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return c;
  } else if (opt.input == Input::Pty) {
    master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return c;
    slaveName = ::ptsname(master);
    c->slaveFd_ = ::open(slaveName.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios t{};
    ::tcgetattr(c->slaveFd_, &t);
    t.c_lflag |= ICANON | ECHO | ISIG;
    ::tcsetattr(c->slaveFd_, TCSANOW, &t);
    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(opt.terminalRows);
    ws.ws_col = static_cast<unsigned short>(opt.terminalColumns);
    ::ioctl(master, TIOCSWINSZ, &ws);
  }

  c->start_ = Clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (goFds[0] >= 0) {
      ::close(goFds[1]);
      char go = 0;
      ssize_t n = 0;
      while ((n = ::read(goFds[0], &go, 1)) < 0 && errno == EINTR) {}
      if (n != 1) ::_exit(127);
    }
    if (::chdir(dir.c_str()) != 0) ::_exit(127);
    if (opt.input == Input::Pty) {
      ::setsid();
      const int s = ::open(slaveName.c_str(), O_RDWR);
      if (s < 0 || ::ioctl(s, TIOCSCTTY, 0) != 0) ::_exit(127);
      ::dup2(s, 0);
      ::dup2(s, 1);
      ::dup2(s, 2);
      if (s > 2) ::close(s);
    } else {
      const int in = opt.input == Input::Pipe ? pipeFds[0] : ::open("/dev/null", O_RDONLY);
      const int out =
          captureOutput ? outFds[1] : ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int err =
          errLog.empty() ? out : ::open(errLog.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (in < 0 || out < 0 || err < 0) ::_exit(127);
      ::dup2(in, 0);
      ::dup2(out, 1);
      ::dup2(err, 2);
    }
    if (opt.fileSizeLimit != 0) {
      rlimit r{opt.fileSizeLimit, opt.fileSizeLimit};
      if (::setrlimit(RLIMIT_FSIZE, &r) != 0) ::_exit(127);
    }
    // The program is opened while still root and started from that
    // descriptor: the build may lie in a folder the ordinary user cannot
    // enter (a clone in a 0700 temporary directory).
    int programFd = -1;
    if (opt.asOrdinaryUser && ::geteuid() == 0) {
      programFd = ::open(cargs[0], O_RDONLY | O_CLOEXEC);
      if (programFd < 0 || ::setgroups(0, nullptr) != 0 || ::setgid(kOrdinaryGroup) != 0 ||
          ::setuid(kOrdinaryUser) != 0)
        ::_exit(127);
    }
    // Signals as a board's shell would leave them.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    if (programFd >= 0) {
      ::fexecve(programFd, cargs.data(), childEnv);
    } else {
      ::execve(cargs[0], cargs.data(), childEnv);
    }
    ::_exit(127);
  }
  c->pid_ = pid;
  if (goFds[0] >= 0) {
    ::close(goFds[0]);
    if (pid > 0) {
      c->fakeTime_ = true;
      const auto entries = FaketimeEntries(pid);
      for (size_t i = 0; i < entries.size(); ++i)
        c->entriesBefore_[i] = ::access(entries[i].c_str(), F_OK) == 0;
      const char go = 1;
      [[maybe_unused]] const ssize_t n = ::write(goFds[1], &go, 1);
    }
    ::close(goFds[1]);
  }
  if (opt.input == Input::Pipe) {
    ::close(pipeFds[0]);
    c->inFd_ = pipeFds[1];
  } else if (opt.input == Input::Pty) {
    c->inFd_ = master;
    c->captureFd_ = master;
  }
  if (captureOutput) {
    ::close(outFds[1]);
    c->captureFd_ = outFds[0];
  }
  if (c->captureFd_ >= 0) {
    Child* self = c.get();
    const int fd = c->captureFd_;
    // Reads until end of file: 0 from the pipe once every writer closed it,
    // or EIO from the terminal's master side once its slave side is closed
    // everywhere (only after the bytes still buffered were read).
    c->reader_ = std::thread([self, fd] {
      char buf[4096];
      while (!self->stop_) {
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, 10);
        if (ready == 0 || (ready < 0 && errno == EINTR)) continue;
        if (ready < 0) break;
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) break;
        std::lock_guard<std::mutex> l(self->captureMutex_);
        self->captured_.append(buf, static_cast<size_t>(n));
      }
      self->drained_ = true;
    });
  }
  return c;
}

}  // namespace qz::proc
