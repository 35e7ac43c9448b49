/*
 * Ends the run in one of two ways: exitDoor settles the chat's minutes and writes them to a file
 * before it lets go of the line, while endWithoutTrap goes straight to the release. Both terminate
 * last, since that call does not return.
 */
#include "chat/ExitDoor.h"

#include "comm/Port.h"
#include "supervision/PagedOutput.h"
#include "supervision/TimeAccounting.h"
#include "term/DecimalDigits.h"

namespace door {

namespace {

constexpr std::string_view kMinutesFile = "GM_DT10.TMP";
constexpr std::string_view kClosingLine = "DuPlExTaLk. A Gravelmoth Release by QuIlLoN DrAkE.";

void writeMinutesRecord(Door& door) {
  pc::Dos& dos = door.pc.dos;
  const pc::FileNumber file = dos.open(kMinutesFile, pc::OpenMode::Output);
  dos.write(file, " " + decimalDigits(door.state.chatMinutes) + "\r\n");
  dos.close(file);
}

// Cleared first so that a failure on the way out never releases the line twice.
void releaseOpenedLine(Door& door) {
  if (!door.state.lineOpen)
    return;
  door.state.lineOpen = false;
  releasePort(door);
}

} // namespace

void exitDoor(Door& door) {
  DoorState& state = door.state;
  // The start minute is taken in runDoorSteps before the configuration is read, so start-up time
  // counts too.
  state.chatMinutes = minuteDiff(minuteOfDay(door), state.chatStartMinute);
  state.creditMinutes = static_cast<int16_t>(state.creditMinutes + state.chatMinutes);
  writeMinutesRecord(door);
  if (!door.exitingFromTrap) {
    newLine(door);
    writeLine(door, kClosingLine);
  }
  releaseOpenedLine(door);
  door.pc.dos.terminate(0);
}

// Writes no file and no text, as either could fail again.
void endWithoutTrap(Door& door) {
  releaseOpenedLine(door);
  door.pc.dos.terminate(0);
}

} // namespace door
