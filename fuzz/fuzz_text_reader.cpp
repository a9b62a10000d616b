// TextReader on any text file, driven by a script of reads drawn from the
// input and checked against a plain model of DOS text; then CountTextLines
// and CutFrontierLog on the same bytes as FRONTIER.QZ, and AppendFrontierLine
// after the cut and on a missing log.
//
// Input: bytes 0 and 1 give a run of filler characters put before the text
// (so that the text meets the reader's buffer boundary anywhere: byte 0
// alone, or with the top bit of byte 1 set, up to 4607 of them), byte 2 how
// many times the text is repeated (once unless its top bit is set), bytes 3
// to 10 the script (each byte an operation and a keep size), the rest the
// text.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_env.h"
#include "gamedata/dos_text.h"
#include "gamedata/frontier_log.h"
#include "gamedata/names.h"

namespace {

using qz::fuzz::Env;
using qz::fuzz::Hex;

constexpr size_t kScript = 8;

// The model: the text as characters and line ends, up to a Ctrl-Z.
struct Token {
  bool LineEnd;
  char C;
};

std::vector<Token> Tokens(const std::string& bytes) {
  std::vector<Token> out;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == 26) break;
    if (c == '\n') {
      out.push_back({true, 0});
    } else if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
      out.push_back({true, 0});
      ++i;
    } else {
      out.push_back({false, c});
    }
  }
  return out;
}

size_t KeepOf(uint8_t b) {
  static const size_t keeps[] = {0, 1, 2, 8, 10, 20, 30, 80, 255, 4095, 4096, 100000};
  return keeps[(b >> 3) % (sizeof keeps / sizeof keeps[0])];
}

void CheckReader(Env& env, const std::string& file, const uint8_t* script) {
  const std::vector<Token> model = Tokens(file);
  size_t at = 0;
  qz::TextReader in(env.P().files, "TEXT.TXT");
  // Every operation takes at least one token, or finds the end; so the work
  // is bounded by the length of the text.
  const size_t limit = model.size() + 2;
  size_t steps = 0;
  for (size_t k = 0;; ++k) {
    QZ_FUZZ_CHECK(++steps <= limit + 1, "the reader does not come to an end of " + Hex(file));
    const bool eof = at >= model.size();
    QZ_FUZZ_CHECK(in.Eof() == eof, "Eof at token " + std::to_string(at) + " of " + Hex(file));
    QZ_FUZZ_CHECK(in.Eoln() == (eof || model[at].LineEnd),
                  "Eoln at token " + std::to_string(at) + " of " + Hex(file));
    const int peek = eof ? -1 : model[at].LineEnd ? 10 : static_cast<unsigned char>(model[at].C);
    QZ_FUZZ_CHECK(in.Peek() == peek, "Peek at token " + std::to_string(at) + " of " + Hex(file));
    if (eof) break;
    const uint8_t op = script[k % kScript];
    switch (op & 3) {
      case 0:
      case 1: {  // ReadLine
        const size_t keep = KeepOf(op);
        std::string want;
        while (at < model.size() && !model[at].LineEnd) {
          if (want.size() < keep) want += model[at].C;
          ++at;
        }
        if (at < model.size()) ++at;
        const std::string got = in.ReadLine(keep);
        QZ_FUZZ_CHECK(got.size() <= keep, "a line longer than its keep from " + Hex(file));
        QZ_FUZZ_CHECK(got.find('\n') == std::string::npos && got.find('\x1a') == std::string::npos,
                      "a line end or Ctrl-Z inside a line of " + Hex(file));
        QZ_FUZZ_CHECK(got == want, "ReadLine(" + std::to_string(keep) + ") gave " + Hex(got) +
                                       ", not " + Hex(want) + ", from " + Hex(file));
        break;
      }
      case 2: {  // Get
        const int got = in.Get();
        QZ_FUZZ_CHECK(got == peek, "Get gave " + std::to_string(got) + " of " + Hex(file));
        ++at;
        break;
      }
      case 3:  // SkipLine
        while (at < model.size() && !model[at].LineEnd) ++at;
        if (at < model.size()) ++at;
        in.SkipLine();
        break;
    }
  }
  // At the end everything reads as the end.
  QZ_FUZZ_CHECK(in.ReadLine(10).empty() && in.Get() == -1 && in.Eof(),
                "more after the end of " + Hex(file));
  in.Close();
}

void CheckFrontier(Env& env, const std::string& file) {
  const std::vector<std::string> lines = qz::SplitDosText(file);
  const auto n = static_cast<int64_t>(lines.size());
  env.Put(qz::kFrontierFile, file);
  const int16_t counted = qz::CountTextLines(env.P(), qz::kFrontierFile);
  QZ_FUZZ_CHECK(counted == static_cast<int16_t>(n),
                "CountTextLines gave " + std::to_string(counted) + " for " + std::to_string(n) +
                    " lines of " + Hex(file));
  int64_t found = 0;
  try {
    found = qz::CutFrontierLog(env.P());
  } catch (const qz::RunEnd& end) {
    qz::fuzz::Fail(__FILE__, __LINE__,
                   "CutFrontierLog ended with " + qz::fuzz::Describe(end) + " on " + Hex(file));
  }
  QZ_FUZZ_CHECK(found == n, "CutFrontierLog found " + std::to_string(found) + " of " +
                                std::to_string(n) + " lines");
  const std::string after = env.Read(qz::kFrontierFile).value_or("<missing>");
  if (n <= qz::kFrontierKeepLines) {
    QZ_FUZZ_CHECK(after == file,
                  "a log of " + std::to_string(n) + " lines was changed: " + Hex(file));
  } else {
    std::string want;
    for (int64_t i = n - qz::kFrontierKeepLines; i < n; ++i)
      want += lines[static_cast<size_t>(i)].substr(0, 80) + "\r\n";
    QZ_FUZZ_CHECK(after == want,
                  "the cut log is " + Hex(after) + ", not " + Hex(want) + ", from " + Hex(file));
    const auto cut = qz::SplitDosText(after);
    QZ_FUZZ_CHECK(cut.size() <= 100, "more than 100 lines after the cut");
    for (const auto& l : cut)
      QZ_FUZZ_CHECK(l.size() <= 80, "a line over 80 characters after the cut");
  }
  for (const auto& name : env.Names()) {
    QZ_FUZZ_CHECK(name == "TEXT.TXT" || name == qz::kFrontierFile,
                  "a file was left behind: " + name);
  }
  QZ_FUZZ_CHECK(env.OpenHandles() == 0, "a file was left open by the log's cut of " + Hex(file));
}

// AppendFrontierLine on the log as it stands: the line (cut to 80) and CR LF
// go at the end, or in place of a Ctrl-Z in the last 128 bytes and all after it.
void CheckAppend(Env& env, const std::string& text) {
  const std::string before = env.Read(qz::kFrontierFile).value_or("");
  const std::string line = text.substr(0, 100);
  try {
    qz::AppendFrontierLine(env.P(), line);
  } catch (const qz::RunEnd& end) {
    qz::fuzz::Fail(__FILE__, __LINE__, "AppendFrontierLine ended with " + qz::fuzz::Describe(end));
  }
  const size_t tail = before.size() > 128 ? before.size() - 128 : 0;
  const size_t z = before.find('\x1a', tail);
  const std::string want = before.substr(0, z) + line.substr(0, 80) + "\r\n";
  const std::string after = env.Read(qz::kFrontierFile).value_or("<missing>");
  QZ_FUZZ_CHECK(after == want,
                "appending " + Hex(line) + " to " + Hex(before) + " gave " + Hex(after));
  QZ_FUZZ_CHECK(env.OpenHandles() == 0, "a file was left open by an append");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3 + kScript) return -1;
  const size_t filler = (data[1] & 0x80) ? (data[0] | ((data[1] & 0x7F) << 8)) % 4608 : data[0];
  const size_t repeat = (data[2] & 0x80) ? 1 + data[2] % 64 : 1;
  uint8_t script[kScript];
  std::copy(data + 3, data + 3 + kScript, script);
  const std::string text(reinterpret_cast<const char*>(data + 3 + kScript), size - 3 - kScript);
  std::string file(filler, 'x');
  for (size_t i = 0; i < repeat && file.size() < (1u << 20); ++i) file += text;

  Env& env = Env::Get();
  env.Clear();
  env.Put("TEXT.TXT", file);
  CheckReader(env, file, script);
  CheckFrontier(env, file);
  CheckAppend(env, text);
  env.Clear();
  CheckAppend(env, text);  // creates the log
  return 0;
}
