/*
 * Keeps the table of port claims and looks devices up in it. A successful lookup is remembered for
 * the inline fast path. Devices raise the shared work flag, which decides whether a boundary has
 * to service them.
 */
#include "pc/IoBus.h"

#include <algorithm>
#include <stdexcept>

namespace pc {

void IoBus::attach(uint16_t firstPort, uint16_t portCount, IoDevice& device) {
  // Ends are 32-bit so that 0xFFF8 plus 16 does not wrap to 8 and hide an overlap.
  const uint32_t end = uint32_t{firstPort} + portCount;
  for (const Claim& claim : claims_) {
    const uint32_t claimEnd = uint32_t{claim.firstPort} + claim.portCount;
    if (firstPort < claimEnd && claim.firstPort < end)
      throw std::logic_error("I/O port range already claimed");
  }
  claims_.push_back({firstPort, portCount, &device});
  // The device now points into this bus, so the bus must not move while the device may use it.
  device.busWork_ = &work_;
  work_ = true;
}

void IoBus::reachBoundary() {
  if (boundary_)
    boundary_->reached();
  else
    serviceDevices();
}

void IoBus::serviceWorkingDevices() {
  // Cleared first, since a service() call may raise it again for another device.
  work_ = false;
  for (const Claim& claim : claims_) {
    if (claim.device->wantsService()) {
      claim.device->service();
      work_ = work_ || claim.device->wantsService();
    }
  }
}

IoDevice* IoBus::findDevice(uint16_t port, uint16_t& offset) {
  for (const Claim& claim : claims_) {
    if (port >= claim.firstPort && port - claim.firstPort < claim.portCount) {
      lastFirstPort_ = claim.firstPort;
      // A range running past the last port keeps only the ports it has.
      lastPortCount_ = static_cast<uint16_t>(
          std::min<uint32_t>(claim.portCount, uint32_t{0x10000} - claim.firstPort));
      lastDevice_ = claim.device;
      offset = static_cast<uint16_t>(port - claim.firstPort);
      return claim.device;
    }
  }
  return nullptr;
}

} // namespace pc
