// `gm_dt10 attach DIR` at a terminal: the desk's list of nodes, drawn again as soon as a
// door tells a change, a bell when a node starts waiting for the sysop; a node's number
// and Enter attach to it (the attach client runs, and when that chat ends or the sysop
// detaches the list is back), q or ESC leaves. The terminal is in raw mode while the list
// shows and given back as it was on every way out, a signal's too.
#pragma once
#include <string>

namespace lnx::desk {

// The exit status: 0 when the sysop left, 1 when the directory cannot be watched.
int runNodeList(const std::string& directory);

} // namespace lnx::desk
