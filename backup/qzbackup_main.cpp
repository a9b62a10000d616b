// QZBACKUP: lists, checks and restores the snapshots of the game in the
// current directory. It prints plain lines; it draws no screen and reads no
// key.
#include <memory>
#include <string>
#include <vector>

#include "backup/qzbackup.h"
#include "platform/command_line.h"
#include "platform/platform.h"
#include "platform/process.h"
#include "platform/run_end.h"

namespace {

// A run that prints reads no key.
class NoKeys final : public qz::Keyboard {
 public:
  uint8_t ReadKey() override {
    qz::RunEnd end;
    end.Kind = qz::EndKind::InputEnded;
    throw end;
  }
};

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  qz::UseBinaryStandardStreams();
  if (auto status = qz::AnswerUsageRequest(args, "QZBACKUP", qz::QzbackupUsage())) return *status;
  // SIGTERM, SIGHUP and SIGINT end a restore at its next file operation,
  // before its transaction is committed (or after it: never in between).
  qz::InstallSignalHandling(qz::SignalPolicy{});
  std::unique_ptr<qz::Files> files = qz::MakeSystemFiles(".");
  std::unique_ptr<qz::Clock> clock = qz::MakeSystemClock();
  std::unique_ptr<qz::Random> random = qz::MakeSystemRandom();
  qz::Screen screen;
  NoKeys keys;
  qz::Platform p{*files, *clock, *random, screen, keys};
  std::string out, err;
  const int status = qz::RunBackup(p, args, out, err);
  qz::WriteStandardStream(1, out);
  qz::WriteStandardStream(2, err);
  return status;
}
