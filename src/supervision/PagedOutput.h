#pragma once
#include <string>
#include <string_view>

#include "state/Door.h"

namespace door {

// A line and its line end, counted against the caller's page length.
void writeLine(Door& door, std::string_view text);
void newLine(Door& door);
// Shows the prompt ("<Pause>" when empty), waits, and erases it again.
void pausePrompt(Door& door, std::string& prompt);

} // namespace door
