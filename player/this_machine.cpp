// QZPLAYER on the real machine: the game in the current directory, the
// system clock, standard input and output.
#include <cstdio>
#include <new>

#include "platform/command_line.h"
#include "platform/process.h"
#include "platform/program.h"
#include "player/qzplayer.h"

namespace qz {

namespace {

bool WriteAll(std::FILE* f, const std::string& text) {
  if (text.empty()) return true;
  return std::fwrite(text.data(), 1, text.size(), f) == text.size() && std::fflush(f) == 0;
}

std::optional<std::string> ReadStandardInputLine() {
  std::string line;
  int c = 0;
  bool any = false;
  while ((c = std::fgetc(stdin)) != EOF) {
    any = true;
    if (c == '\n') return line;
    line.push_back(static_cast<char>(c));
  }
  if (!any) return std::nullopt;
  return line;
}

// A run that asks no key: its keys have ended.
class NoKeys final : public Keyboard {
 public:
  uint8_t ReadKey() override {
    RunEnd end;
    end.Kind = EndKind::InputEnded;
    throw end;
  }
};

}  // namespace

int QzplayerOnThisMachine(std::span<const std::string> args) {
  UseBinaryStandardStreams();
  if (auto status = AnswerUsageRequest(args, "QZPLAYER", QzplayerUsage())) return *status;
  // A wait for another run's lock is told while it lasts.
  TellStandardErrorAtOnce();
  PlayerInput input;
  input.StandardInputLine = ReadStandardInputLine;
  PlayerRunResult result;
  try {
    if (AsksAtTerminal(ParsePlayerCommand(args)) && InputIsTerminal()) {
      // Keys without echo, the prompts on the terminal.
      input.KeysFromTerminal = true;
      RealPlatform real(/*ignoreInterruptKeys=*/false);
      result = RunQzplayer(real.Get(), args, input);
    } else {
      InstallSignalHandling(SignalPolicy{});
      const auto files = MakeSystemFiles(".");
      const auto clock = MakeSystemClock();
      const auto random = MakeSystemRandom();
      Screen screen;
      NoKeys keys;
      Platform p{*files, *clock, *random, screen, keys};
      result = RunQzplayer(p, args, input);
    }
  } catch (const RunEnd& end) {
    // The terminal could not be set up: nothing was asked of the game yet.
    const std::string line = RunTimeErrorStandardErrorLine("QZPLAYER", end);
    result.Err += (line.empty() ? "QZPLAYER: the run could not be started" : line) +
                  "; nothing was changed.\n";
    result.Status = end.Kind == EndKind::Signalled ? ExitStatusOf(end) : kPlayerStatusUsage;
  } catch (const std::bad_alloc&) {
    result.Err += "QZPLAYER: out of memory; nothing was changed.\n";
    result.Status = 203;
  }
  if (!WriteAll(stdout, result.Out)) {
    result.Err += "QZPLAYER: the output could not be written.\n";
    if (result.Status == 0) result.Status = kPlayerStatusUsage;
  }
  WriteAll(stderr, result.Err);
  return result.Status;
}

}  // namespace qz
