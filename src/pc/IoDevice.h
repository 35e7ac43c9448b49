#pragma once
#include <cstdint>

namespace pc {

// A device on the I/O bus. Offsets count from the first port of the device's range.
class IoDevice {
 public:
  virtual ~IoDevice() = default;
  virtual uint8_t in(uint16_t offset) = 0;
  virtual void out(uint16_t offset, uint8_t value) = 0;
  // Called at every instruction boundary: the device moves on by itself here (a UART
  // takes the next byte from its line).
  virtual void service() {}
};

} // namespace pc
