/*
 * Splits text into length-limited lines in one pass; the byte-vector overload views its buffer as
 * characters and passes it on.
 */
#include "gamedata/dos_text.h"

namespace qz {

namespace {
constexpr char kCtrlZ = 26;
}  // namespace

std::vector<std::string> SplitDosText(std::string_view text, size_t keep,
                                      std::optional<size_t>* ctrlZAt) {
  std::vector<std::string> lines;
  std::string line;
  // Set even for characters cut by keep: with keep 0, an unterminated "ab" still gives one empty
  // line.
  bool open = false;  // characters since the last line end
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == kCtrlZ) {
      // Without a Ctrl-Z the caller's value stays untouched.
      if (ctrlZAt) *ctrlZAt = i;
      break;
    }
    if (c == '\n' || (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) {
      if (c == '\r') ++i;
      lines.push_back(std::move(line));
      // A moved-from string's content is unspecified, so it is emptied before reuse.
      line.clear();
      open = false;
      continue;
    }
    if (line.size() < keep) line.push_back(c);
    open = true;
  }
  if (open) lines.push_back(std::move(line));
  return lines;
}

std::vector<std::string> SplitDosText(const std::vector<uint8_t>& bytes, size_t keep,
                                      std::optional<size_t>* ctrlZAt) {
  return SplitDosText(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                      keep, ctrlZAt);
}

}  // namespace qz
