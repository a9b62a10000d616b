// The lines of a DOS text file (QZCONFIG.DAT, FRONTIER.QZ) as the game reads
// them, for whoever looks at the bytes of one: QZVIEW, and the tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qz {

inline constexpr size_t kWholeLines = std::numeric_limits<size_t>::max();

// A DOS text: CR LF or a bare LF ends a line (a CR before anything else stays
// in the line), a last line without one counts, a Ctrl-Z ends the text. Each
// line keeps at most `keep` characters. Sets *ctrlZAt to the Ctrl-Z's offset
// when one was met.
std::vector<std::string> SplitDosText(std::string_view text, size_t keep = kWholeLines,
                                      std::optional<size_t>* ctrlZAt = nullptr);
std::vector<std::string> SplitDosText(const std::vector<uint8_t>& bytes, size_t keep = kWholeLines,
                                      std::optional<size_t>* ctrlZAt = nullptr);

}  // namespace qz
