#pragma once
#include <cstdint>

namespace lnx {

// The modem-control lines of a serial device, in the pc::kLine* bit positions. A seam so
// tests can stand in for a device with real lines (a pty has none).
class ModemControl {
 public:
  virtual ~ModemControl() = default;
  // CTS, DSR, RI and DCD as the device sees them.
  virtual uint8_t status() = 0;
  // Drives DTR and RTS to the given levels.
  virtual void setControl(uint8_t lines) = 0;
};

} // namespace lnx
