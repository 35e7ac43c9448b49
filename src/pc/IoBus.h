#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "pc/InstructionBoundary.h"
#include "pc/IoDevice.h"
#include "pc/Pic8259.h"

namespace pc {

// Byte in/out on 16-bit port numbers. Devices claim port ranges; an unclaimed port reads
// 0xFF and ignores writes, as an open ISA bus does.
class IoBus {
 public:
  static constexpr uint8_t kOpenBus = 0xFF;

  void attach(uint16_t firstPort, uint16_t portCount, IoDevice& device);
  // An access is a call into the emulated PC: an instruction boundary before it (what
  // arrived since the last call is seen) and one after it (what it caused happens).
  // Inline: the door's driver makes three of these per byte it sends.
  uint8_t in(uint16_t port) {
    boundaryReached();
    uint16_t offset = 0;
    IoDevice* device = deviceAt(port, offset);
    const uint8_t value = device ? device->in(offset) : kOpenBus;
    boundaryReached();
    return value;
  }
  void out(uint16_t port, uint8_t value) {
    boundaryReached();
    uint16_t offset = 0;
    if (IoDevice* device = deviceAt(port, offset))
      device->out(offset, value);
    boundaryReached();
  }

  // The Cpu takes the boundaries; without one the bus only services its devices. With the
  // controller whose request the Cpu takes there, a boundary with no device to service and
  // no request pending is passed by without calling the Cpu.
  void setBoundary(InstructionBoundary* boundary, const Pic8259* controller = nullptr) {
    boundary_ = boundary;
    controller_ = controller;
  }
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
  // The device claiming the port, and the port's offset in its range; nullptr: none. A
  // driver talks to one device for a while (its UART's registers): that one is kept.
  IoDevice* deviceAt(uint16_t port, uint16_t& offset) {
    const auto fromLast = static_cast<uint16_t>(port - lastFirstPort_);
    if (fromLast < lastPortCount_) {
      offset = fromLast;
      return lastDevice_;
    }
    return findDevice(port, offset);
  }
  IoDevice* findDevice(uint16_t port, uint16_t& offset);
  void boundaryReached() {
    if (!work_ && controller_ && !controller_->pendingVector())
      return;
    reachBoundary();
  }
  [[gnu::noinline]] void reachBoundary();
  // Out of line: a device with work is the rare case, and the common one stays small.
  [[gnu::noinline]] void serviceWorkingDevices();

  std::vector<Claim> claims_;
  InstructionBoundary* boundary_ = nullptr;
  const Pic8259* controller_ = nullptr;
  // The claim found last (a copy: claims_ may grow).
  uint16_t lastFirstPort_ = 0;
  uint16_t lastPortCount_ = 0;
  IoDevice* lastDevice_ = nullptr;
  bool work_ = true; // some device may want service
};

} // namespace pc
