#pragma once
#include <cstdint>
#include <functional>

namespace lnx {

// Milliseconds on a steady clock, for how long a line has been quiet.
using MillisecondClock = std::function<uint64_t()>;
uint64_t steadyMilliseconds();

} // namespace lnx
