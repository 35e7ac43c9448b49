#pragma once
#include <string_view>

#include "state/Door.h"

namespace door {

// Bytes without color codes to the two screens, each kind in the order it goes out:
// text and the color reset reach the local console first, the other color sequences the
// caller's line first. The line is never written in local mode.

// Bytes to the local console, then to the line.
void writeSegment(Door& door, std::string_view bytes);
// A text without color codes as the output path writes it: a carrier check, then
// writeSegment; nothing once the call is no longer online.
void writePlainText(Door& door, std::string_view text);
// A color sequence to the line, then to the local console; no carrier check of its own.
void writeColorSequence(Door& door, std::string_view sequence);

} // namespace door
