// The child that the child-process runner's own tests start: it shows them
// what it was given (its arguments, current directory, environment and
// input) and ends as they ask.
//
//   qz-child-probe args ARG...   each ARG, every one followed by a NUL byte
//   qz-child-probe cwd           the current directory
//   qz-child-probe env NAME      NAME's value, or "(unset)"
//   qz-child-probe stdin         its input, until the end
//   qz-child-probe streams       "out 1", "err 1", "out 2" on its two outputs in turn
//   qz-child-probe exit N        ends with exit status N
//   qz-child-probe wait          waits until it is ended
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/platform.h"

namespace {

void Put(std::FILE* f, const std::string& s) {
  std::fwrite(s.data(), 1, s.size(), f);
  std::fflush(f);
}

int Probe(int argc, char** argv) {
  const std::string what = argc > 1 ? argv[1] : "";
  if (what == "args") {
    for (int i = 2; i < argc; ++i) Put(stdout, std::string(argv[i]) + '\0');
  } else if (what == "cwd") {
    const std::u8string dir = std::filesystem::current_path().u8string();
    Put(stdout, std::string(dir.begin(), dir.end()));
  } else if (what == "env" && argc > 2) {
    const char* value = std::getenv(argv[2]);
    Put(stdout, value != nullptr ? value : "(unset)");
  } else if (what == "stdin") {
    char buf[4096];
    size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, stdin)) > 0) Put(stdout, std::string(buf, n));
  } else if (what == "streams") {
    Put(stdout, "out 1\n");
    Put(stderr, "err 1\n");
    Put(stdout, "out 2\n");
  } else if (what == "exit" && argc > 2) {
    return std::atoi(argv[2]);
  } else if (what == "wait") {
    for (;;) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  } else {
    Put(stderr, "qz-child-probe: args, cwd, env, stdin, streams, exit or wait\n");
    return 2;
  }
  return 0;
}

}  // namespace

// A failure (the current directory gone, say) ends it with status 1 and the
// reason on its error output, not with an abort.
int main(int argc, char** argv) {
  qz::UseBinaryStandardStreams();
  try {
    return Probe(argc, argv);
  } catch (const std::exception& e) {
    std::fputs("qz-child-probe: ", stderr);
    std::fputs(e.what(), stderr);
    std::fputs("\n", stderr);
    return 1;
  }
}
