// A connection to a door's console socket from the sysop's side, as `gm_dt10 attach`
// makes it: only a door of the sysop's own user (or root's) is talked to.
#pragma once
#include <string>

namespace lnx::desk {

// A connected SOCK_SEQPACKET socket, non-blocking, or -1 (errno says why; EPERM for a
// door of another user).
int connectToDoor(const std::string& path);

} // namespace lnx::desk
