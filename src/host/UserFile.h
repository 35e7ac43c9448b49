#pragma once
#include <functional>

#include "host/OpenedRecordFile.h"
#include "state/Door.h"

namespace door {

// Opens dataDir + "userfile.dat" (created when missing). The file stays open.
OpenedRecordFile openUserFile(Door& door);
// Reads the caller's record into door.user; a record number outside 1..count closes the
// file and asks for the end of the run (EndRequest).
void loadUserRecord(Door& door);
// Re-reads the caller's record and, on a new day (last-call date not the node's date),
// zeroes minutesUsedToday; then sets minutesAvailable. The record is locked from the read
// to the write, and only the two bytes of minutesUsedToday are written, so that another
// node's change to the record in between is kept. `afterRead` runs while the lock is
// held, between the read and the write (for tests that play the other node).
void applyDailyReset(Door& door, const std::function<void()>& afterRead = {});

} // namespace door
