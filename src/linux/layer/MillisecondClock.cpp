/*
 * Scales the steady microsecond clock to whole milliseconds, rounding down: 1999 gives 1.
 */
#include "linux/layer/MillisecondClock.h"

#include "linux/os/SteadyClock.h"

namespace lnx {

uint64_t steadyMilliseconds() { return steadyMicroseconds() / 1000; }

} // namespace lnx
