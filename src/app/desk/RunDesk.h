// `gm_dt10 desk`: the sysop's desk, one process that watches every door's console socket
// in a directory and serves the web page with the list of nodes and their chats.
#pragma once
#include <string>
#include <vector>

namespace lnx::desk {

// The exit status: 0 when stopped by a signal, 2 for bad options, 1 when it cannot run
// (or was built without libwebsockets).
int runDesk(const std::vector<std::string>& args);

} // namespace lnx::desk
