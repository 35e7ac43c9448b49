// The door's screens and bbs.log send the sysop to GM_DT10.ERR, the error file that
// DOS finds by any case; on Linux the file is GM_DT10.err.
#pragma once

namespace lnx {

// Links GM_DT10.ERR to GM_DT10.err in the current directory, so that both names reach
// the same file, when the door has written it and no entry of the other name exists.
void linkErrorFileName();

} // namespace lnx
