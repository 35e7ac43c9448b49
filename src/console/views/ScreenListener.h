#pragma once
#include <string_view>

#include "console/screen/ConsoleScreen.h"

namespace lnx {

// Shown what changes the console screen, for a feature that follows what the door writes.
class ScreenListener {
 public:
  virtual ~ScreenListener() = default;
  // Each CONS: write, before the screen takes it.
  virtual void beforeWrite(const ConsoleScreen& screen, std::string_view bytes) = 0;
};

} // namespace lnx
