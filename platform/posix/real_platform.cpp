// The real machine on POSIX: the current directory, the system clock, the
// terminal on file descriptors 0 and 1, the signals.
#include <sys/prctl.h>
#include <unistd.h>

#include <optional>

#include "platform/command_line.h"
#include "platform/platform.h"
#include "platform/posix/terminal_io.h"
#include "platform/process.h"
#include "platform/terminal.h"

namespace qz {

struct RealPlatform::Parts {
  std::unique_ptr<Files> files;
  std::unique_ptr<Clock> clock;
  std::unique_ptr<Random> random;
  Screen screen;
  std::unique_ptr<ByteOutput> out;
  std::unique_ptr<ScreenSink> sink;
  std::optional<TerminalModes> modes;
  std::unique_ptr<Keyboard> keys;
};

bool OutputIsTerminal() { return isatty(1) == 1; }

bool InputIsTerminal() { return isatty(0) == 1; }

void UseBinaryStandardStreams() {}

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  if (argc < 1) return {};
  return std::vector<std::string>(argv + 1, argv + argc);
}

RealPlatform::RealPlatform(bool ignoreInterruptKeys) : parts_(std::make_unique<Parts>()) {
  SignalPolicy policy;
  policy.IgnoreInterruptKeys = ignoreInterruptKeys;
  policy.NoteResizes = isatty(1) == 1;
  policy.OnFatalSignal = &RestoreTerminalNow;
  InstallSignalHandling(policy);

  // The least timer slack the kernel allows: a pause's wake-up is not put
  // off to be batched with others. It costs nothing; should it fail, the
  // pauses only wake a little later, so the result is not checked.
  (void)prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);

  Parts& p = *parts_;
  p.files = MakeSystemFiles(".");
  p.clock = MakeSystemClock();
  p.random = MakeSystemRandom();
  p.out = MakeFdOutput(1);
  p.sink = MakeTerminalSink(*p.out, isatty(1) == 1);
  p.screen.AttachSink(p.sink.get());
  if (isatty(0) == 1) p.modes.emplace(0, 1);
  Screen* screen = &p.screen;
  p.keys = MakeTerminalKeyboard(0, [screen] { screen->Redraw(); });
  platform_ =
      std::make_unique<Platform>(Platform{*p.files, *p.clock, *p.random, p.screen, *p.keys});
}

RealPlatform::~RealPlatform() {
  try {
    parts_->screen.Finish();
  } catch (...) {
    // The run has already ended; a terminal that cannot be written to
    // must not keep the terminal from being put back.
  }
  if (parts_->modes) parts_->modes->Restore();
}

}  // namespace qz
