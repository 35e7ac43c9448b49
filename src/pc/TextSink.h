#pragma once
#include <string_view>

namespace pc {

// Where screen bytes go: the plain screen (BIOS-style output that no ANSI driver
// sees) or the CONS: device (through the console's ANSI driver).
class TextSink {
 public:
  virtual ~TextSink() = default;
  virtual void write(std::string_view bytes) = 0;
};

} // namespace pc
