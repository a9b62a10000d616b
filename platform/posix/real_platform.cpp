// The real machine on POSIX: the current directory, the system clock, the
// terminal on file descriptors 0 and 1, the signals.
#include <sys/prctl.h>
#include <unistd.h>

#include <optional>

#include "platform/command_line.h"
#include "platform/platform.h"
#include "platform/posix/terminal_caps.h"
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

bool OutputIsTerminal() { return isatty(1) == 1 && DescribeTerminal().ScreenMissing().empty(); }

bool OutputTakesUtf8() { return isatty(1) != 1 || DescribeTerminal().Utf8; }

std::string ScreenMissingOnOutput() {
  if (isatty(1) != 1) return {};
  return DescribeTerminal().ScreenMissing();
}

bool InputIsTerminal() { return isatty(0) == 1; }

void UseBinaryStandardStreams() {}

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  if (argc < 1) return {};
  return std::vector<std::string>(argv + 1, argv + argc);
}

RealPlatform::RealPlatform(bool ignoreInterruptKeys, bool wholeScreen)
    : parts_(std::make_unique<Parts>()) {
  const bool tty = isatty(1) == 1;
  const TerminalDescription term = tty ? DescribeTerminal() : TerminalDescription{};
  const bool screenShown = tty && term.ScreenMissing().empty();
  SignalPolicy policy;
  policy.IgnoreInterruptKeys = ignoreInterruptKeys;
  policy.NoteResizes = screenShown;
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
  TerminalOptions options;
  options.Utf8 = !tty || term.Utf8;
  options.LineDrawing = {term.EnterLineDrawing, term.ExitLineDrawing, term.EnableLineDrawing,
                         term.LineDrawingPairs};
  options.WholeScreen = wholeScreen;
  p.sink = MakeTerminalSink(*p.out, screenShown, options);
  p.screen.AttachSink(p.sink.get());
  if (isatty(0) == 1) p.modes.emplace(0, 1, screenShown);
  Screen* screen = &p.screen;
  ScreenSink* sink = p.sink.get();
  p.keys = MakeTerminalKeyboard(
      0, [screen] { screen->Redraw(); }, [sink] { return !sink->Showing(); });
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
