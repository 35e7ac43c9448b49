#pragma once
#include "host/OpenedRecordFile.h"
#include "state/Door.h"

namespace door {

// Opens controlDir + "control.dat" (created when missing) and fills it with default records
// up to record channelCount + 1; records already there are left as they are, a partial last
// one counts as missing. The count is the one before filling. The file stays open.
OpenedRecordFile openNodeFile(Door& door);
// Reads the channel's record (channel + 1) and takes the caller's record number, logon
// minute, node date and local mode from it.
void loadNodeRecord(Door& door);

} // namespace door
