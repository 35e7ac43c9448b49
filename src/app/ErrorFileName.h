// The door's screens and bbs.log send the sysop to GM_DT10.ERR, the error file that
// DOS finds by any case; on Linux the file the door writes is GM_DT10.err.
#pragma once
#include <string>

namespace lnx {

// Links GM_DT10.ERR, beside the error file the door wrote (its host path), to it, so
// that both names reach the same file; nothing when an entry of that name exists.
void linkErrorFileName(const std::string& errorFilePath);

} // namespace lnx
