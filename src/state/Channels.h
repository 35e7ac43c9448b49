#pragma once
#include <cstdint>

namespace door {

// The host's channels: 0 is the local console, 1 up to this one are its lines.
constexpr int16_t kHighestChannel = 64;

} // namespace door
