// `gm_dt10 desk` runs the desk's own program, gm_dt10-desk, installed beside gm_dt10: the
// desk's web libraries (libwebsockets, and the TLS and compression it brings) would more
// than double the resident memory of every door on every node.
#pragma once
#include <string>
#include <vector>

namespace lnx::desk {

// Replaces this process with gm_dt10-desk ARGS; returns (status 1) only when it cannot.
int launchDesk(const std::vector<std::string>& args);

} // namespace lnx::desk
