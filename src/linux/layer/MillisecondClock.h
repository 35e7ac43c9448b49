#pragma once
#include <cstdint>
#include <functional>

#include "linux/os/SteadyClock.h"

namespace lnx {

// Milliseconds on a steady clock (steadyMilliseconds in use), for how long a line has been
// quiet.
using MillisecondClock = std::function<uint64_t()>;

} // namespace lnx
