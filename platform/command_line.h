// The arguments every program answers without touching the game: a request
// for its usage text or for its version.
#pragma once

#include <span>
#include <string>

namespace qz {

enum class UsageRequest { None, Help, Version };

// A first argument of exactly "--help", "-h", "-?" or "/?" asks for the usage
// text; "--version" for the version. Anything else (or no argument) is None.
UsageRequest UsageRequestOf(std::span<const std::string> args);

}  // namespace qz
