#pragma once
#include <string_view>

namespace lnx {

// Where a sysop view puts the key bytes its sysop typed (the door's keyboard decodes
// them).
class KeySink {
 public:
  virtual ~KeySink() = default;
  virtual void typed(std::string_view bytes) = 0;
  // Keys typed already are still waiting for the door: a view that queues keys of its own
  // holds on to them until the door has taken these.
  virtual bool holdsKeys() const { return false; }
};

} // namespace lnx
