// A listening TCP socket on 127.0.0.1, as a stand-in BBS opens for its caller or for a
// door to connect to.
#pragma once
#include <cstdint>

namespace e2e {

// A listener on an ephemeral port of 127.0.0.1 (its number in port), or -1.
int listenOnLoopback(uint16_t& port);
// The next connection, or -1 when none came within the shared bound.
int acceptWithin(int listener);

} // namespace e2e
