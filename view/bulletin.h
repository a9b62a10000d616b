// QZVIEW --bulletin FILE: the game for the board's bulletin menu, from what
// public_view.h lets out: the day, the standings, the prison and the last
// news lines. By FILE's extension, in any case: .ANS, code page 437 with
// ANSI.SYS colours; .ASC, the same text without the escape sequences. Both
// are DOS bulletins: every line at most 79 columns, ended by CR LF, and a
// Ctrl-Z after the last. A control character in the game's texts (a handle
// holding an escape, say) is written as "?", so that no text of a player's
// can move the caller's cursor or change the colours.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "view/game_state.h"

namespace qz {

enum class BulletinKind { Ansi, Ascii };

// By the extension: ".ANS" or ".ASC", any letter case; nullopt for others.
std::optional<BulletinKind> BulletinKindOf(std::string_view path);

inline constexpr size_t kBulletinColumns = 79;
inline constexpr size_t kBulletinNewsLines = 15;

std::string BulletinBytes(const GameState& g, BulletinKind kind);

}  // namespace qz
