// QZVIEW: shows the game in the current directory, and changes nothing. At a
// terminal it browses the game; otherwise it prints plain text, JSON or the
// check's findings. Every file is opened for reading only.
#include <cstdio>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/command_line.h"
#include "platform/platform.h"
#include "platform/terminal.h"
#include "view/qzview.h"
#include "view/read_only_files.h"

namespace {

bool WriteAll(std::FILE* f, const std::string& text) {
  if (text.empty()) return true;
  return std::fwrite(text.data(), 1, text.size(), f) == text.size() && std::fflush(f) == 0;
}

// A run that prints reads no key.
class NoKeys final : public qz::Keyboard {
 public:
  uint8_t ReadKey() override {
    qz::RunEnd end;
    end.Kind = qz::EndKind::InputEnded;
    throw end;
  }
};

// The files, clock and screen of a run that prints rather than browses: no
// terminal set-up, no keys.
struct PrintingPlatform {
  PrintingPlatform()
      : files(qz::MakeSystemFiles(".")),
        readOnly(*files),
        clock(qz::MakeSystemClock()),
        random(qz::MakeSystemRandom()),
        p{readOnly, *clock, *random, screen, keys} {}
  std::unique_ptr<qz::Files> files;
  qz::ReadOnlyFiles readOnly;
  std::unique_ptr<qz::Clock> clock;
  std::unique_ptr<qz::Random> random;
  qz::Screen screen;
  NoKeys keys;
  qz::Platform p;
};

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args = qz::ProgramArguments(argc, argv);
  qz::UseBinaryStandardStreams();
  if (auto status = qz::AnswerUsageRequest(args, "QZVIEW", qz::QzviewUsage())) return *status;
  qz::ViewCommand command = qz::ParseViewCommand(args);
  const bool browse = command.Mode == qz::ViewMode::Browse && qz::OutputIsTerminal();
  if (command.Mode == qz::ViewMode::Browse && !browse) command.Mode = qz::ViewMode::Plain;

  std::string out, err;
  int status = 0;
  std::optional<qz::RunEnd> ended;
  try {
    if (browse) {
      qz::RealPlatform real(false, /*wholeScreen=*/true);
      qz::Platform& rp = real.Get();
      qz::ReadOnlyFiles readOnly(rp.files);
      qz::Platform p{readOnly, rp.clock, rp.random, rp.screen, rp.keys};
      try {
        status = qz::RunView(p, command, out, err);
      } catch (const qz::RunEnd& end) {
        ended = end;  // reported once the terminal is put back, below
      }
    } else {
      PrintingPlatform printing;
      status = qz::RunView(printing.p, command, out, err);
    }
  } catch (const qz::RunEnd& end) {
    ended = end;
  } catch (const std::bad_alloc&) {
    err += "QZVIEW: out of memory.\n";
    status = qz::kViewStatusBadUse;
  }
  if (ended) {
    if (ended->Kind == qz::EndKind::Signalled) {
      err += "QZVIEW: stopped by signal " + std::to_string(ended->Code) +
             (command.Mode == qz::ViewMode::Publish
                  ? "; the game was not changed, and the site and each bulletin are whole, old "
                    "or new.\n"
                  : "; nothing was changed.\n");
      status = qz::ExitStatusOf(*ended);
    } else {
      // A failure outside the game's files (the terminal could not be set
      // up): nothing was asked of the game yet.
      const std::string line = qz::RunTimeErrorStandardErrorLine("QZVIEW", *ended);
      err += (line.empty() ? "QZVIEW: the run could not be started." : line) + "\n";
      status = qz::kViewStatusBadUse;
    }
  }
  if (!browse && !qz::OutputTakesUtf8()) out = qz::AsciiOfUtf8(out);
  if (ended && ended->Kind == qz::EndKind::Signalled) {
    // Stopped: what the output takes at once, never a wait (a terminal held
    // with Ctrl-S).
    qz::WriteStandardStream(1, out);
  } else if (!WriteAll(stdout, out)) {
    err += "QZVIEW: the output could not be written.\n";
    if (status < qz::kViewStatusBadUse) status = qz::kViewStatusBadUse;
  }
  qz::WriteStandardStream(2, err);
  return status;
}
