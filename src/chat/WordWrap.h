#pragma once
#include <cstdint>
#include <string_view>

#include "state/ChatPane.h"
#include "state/Door.h"

namespace door {

// The columns the unfinished word took as it was echoed: one for every byte but the color
// codes. Mended: this was visibleLength, which lets a caller's ESC hide every byte after it
// up to an "m" and byte 5 hide itself, though each took a column in the pane; such a word
// was never cut at 36 columns and came out longer than the row when carried over.
int16_t wordColumns(std::string_view word);

// The row is full: takes the unfinished word off its end and writes it again at the
// start of the next row, blanking a half of the pane when the next row enters it.
void wrapWord(Door& door, ChatPane& pane);

} // namespace door
