// The real machine on Windows: the current directory, the system clock, the
// console (or a file or a pipe) on the standard handles, the console's
// control events.
#include <fcntl.h>
#include <io.h>
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <cstdio>
#include <optional>

#include "platform/command_line.h"
#include "platform/platform.h"
#include "platform/process.h"
#include "platform/terminal.h"
#include "platform/windows/console.h"
#include "platform/windows/system_error.h"

namespace qz {

bool OutputIsTerminal() { return win::IsConsole(STD_OUTPUT_HANDLE); }

void WriteStandardStream(int stream, std::string_view text) {
  std::FILE* f = stream == 2 ? stderr : stdout;
  std::fwrite(text.data(), 1, text.size(), f);
  std::fflush(f);
}

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) {
    if (argc < 1) return {};
    return std::vector<std::string>(argv + 1, argv + argc);
  }
  std::vector<std::string> args;
  for (int i = 1; i < count; ++i) args.push_back(win::Narrow(wide[i]));
  LocalFree(wide);
  return args;
}

bool InputIsTerminal() { return win::IsConsole(STD_INPUT_HANDLE); }

void UseBinaryStandardStreams() {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

struct RealPlatform::Parts {
  std::unique_ptr<Files> files;
  std::unique_ptr<Clock> clock;
  std::unique_ptr<Random> random;
  Screen screen;
  std::unique_ptr<ByteOutput> out;
  std::unique_ptr<ScreenSink> sink;
  std::optional<win::ConsoleModes> modes;
  std::unique_ptr<Keyboard> keys;
};

std::string ScreenMissingOnOutput() { return {}; }
bool OutputTakesUtf8() {
  return true;
}  // the console is set to UTF-8  // a console always places the cursor

RealPlatform::RealPlatform(bool ignoreInterruptKeys, bool wholeScreen)
    : parts_(std::make_unique<Parts>()) {
  (void)wholeScreen;  // a console window has its screen buffer of 80 x 25
  const bool console = win::IsConsole(STD_OUTPUT_HANDLE);
  SignalPolicy policy;
  policy.IgnoreInterruptKeys = ignoreInterruptKeys;
  policy.NoteResizes = console;
  policy.OnFatalSignal = &win::RestoreConsoleNow;
  InstallSignalHandling(policy);

  // The report lines after the run go through the C library: no CR is put
  // before their LF, as on Linux.
  UseBinaryStandardStreams();

  Parts& p = *parts_;
  p.files = MakeSystemFiles(".");
  p.clock = MakeSystemClock();
  p.random = MakeSystemRandom();
  if (console || win::IsConsole(STD_INPUT_HANDLE)) p.modes.emplace();
  p.out = win::MakeConsoleOutput();
  p.sink = MakeTerminalSink(*p.out, console);
  p.screen.AttachSink(p.sink.get());
  Screen* screen = &p.screen;
  p.keys = win::MakeConsoleKeyboard([screen] { screen->Redraw(); });
  platform_ =
      std::make_unique<Platform>(Platform{*p.files, *p.clock, *p.random, p.screen, *p.keys});
}

RealPlatform::~RealPlatform() {
  try {
    parts_->screen.Finish();
  } catch (...) {
    // The run has already ended; an output that cannot be written to must
    // not keep the console from being put back.
  }
  if (parts_->modes) parts_->modes->Restore();
}

}  // namespace qz
