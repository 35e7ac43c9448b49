#pragma once
#include <string_view>

namespace lnx {

// Where a sysop view puts the key bytes its sysop typed (the door's keyboard decodes
// them).
class KeySink {
 public:
  virtual ~KeySink() = default;
  virtual void typed(std::string_view bytes) = 0;
};

} // namespace lnx
