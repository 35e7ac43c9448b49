// A connection to a door's console socket, for `gm_dt10 attach` and the desk alike; whose
// door it is, each checks itself.
#pragma once
#include <string>

namespace lnx {

// A connected SOCK_SEQPACKET socket (non-blocking when asked), or -1 with errno.
int connectToConsole(const std::string& path, bool nonBlocking);

} // namespace lnx
