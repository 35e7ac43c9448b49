#pragma once
// The sysop's end of a console served on a Unix socket, as `gm_dt10 attach` connects to it:
// a connection and one message at a time.
#include <filesystem>
#include <string>

#include "support/Tmux.h"

namespace e2e {

// A connection to the console's socket, or -1.
int connectToConsole(const std::filesystem::path& path);

// One message, or nothing when the console closed or none came within the bound.
std::string receiveMessage(int fd, Millis bound = kWaitBound);

} // namespace e2e
