#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "pc/InstructionBoundary.h"
#include "pc/IoDevice.h"

namespace pc {

// Byte in/out on 16-bit port numbers. Devices claim port ranges; an unclaimed port reads
// 0xFF and ignores writes, as an open ISA bus does.
class IoBus {
 public:
  static constexpr uint8_t kOpenBus = 0xFF;

  void attach(uint16_t firstPort, uint16_t portCount, IoDevice& device);
  // An access is a call into the emulated PC: an instruction boundary before it (what
  // arrived since the last call is seen) and one after it (what it caused happens).
  uint8_t in(uint16_t port);
  void out(uint16_t port, uint8_t value);

  // The Cpu takes the boundaries; without one the bus only services its devices.
  void setBoundary(InstructionBoundary* boundary) { boundary_ = boundary; }
  // Services the devices that want it; with none, a boundary costs one test.
  void serviceDevices() {
    if (work_)
      serviceWorkingDevices();
  }

 private:
  struct Claim {
    uint16_t firstPort;
    uint16_t portCount;
    IoDevice* device;
  };
  const Claim* claimOf(uint16_t port);
  void boundaryReached() {
    if (boundary_)
      boundary_->reached();
    else
      serviceDevices();
  }
  // Out of line: a device with work is the rare case, and the common one stays small.
  [[gnu::noinline]] void serviceWorkingDevices();

  std::vector<Claim> claims_;
  InstructionBoundary* boundary_ = nullptr;
  std::size_t lastClaim_ = 0;
  bool work_ = true; // some device may want service
};

} // namespace pc
