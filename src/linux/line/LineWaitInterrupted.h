#pragma once
#include <stdexcept>

namespace lnx {

// A wait for a caller ended because the interrupt descriptor (a signal descriptor)
// became readable: the door is being stopped, not failing.
class LineWaitInterrupted : public std::runtime_error {
 public:
  LineWaitInterrupted() : std::runtime_error("the wait for a caller was interrupted") {}
};

} // namespace lnx
