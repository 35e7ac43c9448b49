/*
 * Sends lines to the caller and pauses when a page is full. Each line end raises a shared count,
 * and reaching the page length shows a prompt and waits under the watchdog.
 */
#include "supervision/PagedOutput.h"

#include "supervision/KeySlot.h"
#include "supervision/Watchdog.h"
#include "term/OutputPath.h"

namespace door {

namespace {

constexpr std::string_view kPausePrompt = "<Pause>";

void countLine(Door& door) {
  DoorState& state = door.state;
  // A page length of 0 turns paging off.
  if (state.pageLength == 0)
    return;
  state.pageLineCount = static_cast<int16_t>(state.pageLineCount + 1);
  if (state.pageLineCount >= state.pageLength) {
    std::string prompt;
    pausePrompt(door, prompt);
    state.pageLineCount = 0;
  }
}

} // namespace

void writeLine(Door& door, std::string_view text) {
  writeText(door, text);
  writeText(door, door.state.crText);
  writeText(door, door.state.lfText);
  countLine(door);
  checkPauseKeys(door);
}

void newLine(Door& door) {
  writeText(door, door.state.crText + door.state.lfText);
  countLine(door);
}

// An empty prompt is filled in for the caller too. Nothing is erased if the call ended during the
// wait.
void pausePrompt(Door& door, std::string& prompt) {
  if (prompt.empty())
    prompt = kPausePrompt;
  writeText(door, prompt);
  int16_t keySlot = kNoKey;
  waitWithWatchdog(door, keySlot);
  if (!prompt.empty() && door.state.online)
    eraseBack(door, static_cast<int16_t>(prompt.size()));
}

} // namespace door
