#pragma once
#include <cstdint>
#include <string_view>

#include "state/Door.h"

namespace door {

// The two error traps' reports: each tells the sysop, closes every file and logs. The
// door then ends through its one way out.
void configTrap(Door& door);
void generalTrap(Door& door, int16_t errorNumber);
// A line and CR LF on the plain screen.
void writePlainLine(Door& door, std::string_view text);

} // namespace door
