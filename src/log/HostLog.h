#pragma once
#include <string_view>

#include "state/Door.h"

namespace door {

// Appends "CH", the channel, a space, the text and CR LF to bbs.log in dataDir.
void writeHostLog(Door& door, std::string_view text);

} // namespace door
