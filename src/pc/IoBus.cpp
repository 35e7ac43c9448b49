#include "pc/IoBus.h"

#include <stdexcept>

namespace pc {

void IoBus::attach(uint16_t firstPort, uint16_t portCount, IoDevice& device) {
  const uint32_t end = uint32_t{firstPort} + portCount;
  for (const Claim& claim : claims_) {
    const uint32_t claimEnd = uint32_t{claim.firstPort} + claim.portCount;
    if (firstPort < claimEnd && claim.firstPort < end)
      throw std::logic_error("I/O port range already claimed");
  }
  claims_.push_back({firstPort, portCount, &device});
  device.busWork_ = &work_;
  work_ = true;
}

uint8_t IoBus::in(uint16_t port) {
  boundaryReached();
  const Claim* claim = claimOf(port);
  const uint8_t value =
      claim ? claim->device->in(static_cast<uint16_t>(port - claim->firstPort)) : kOpenBus;
  boundaryReached();
  return value;
}

void IoBus::out(uint16_t port, uint8_t value) {
  boundaryReached();
  if (const Claim* claim = claimOf(port))
    claim->device->out(static_cast<uint16_t>(port - claim->firstPort), value);
  boundaryReached();
}

void IoBus::serviceWorkingDevices() {
  work_ = false;
  for (const Claim& claim : claims_) {
    if (claim.device->wantsService()) {
      claim.device->service();
      work_ = work_ || claim.device->wantsService();
    }
  }
}

const IoBus::Claim* IoBus::claimOf(uint16_t port) {
  // A driver talks to one device for a while (its UART's registers): that one first.
  if (lastClaim_ < claims_.size()) {
    const Claim& last = claims_[lastClaim_];
    if (port >= last.firstPort && port - last.firstPort < last.portCount)
      return &last;
  }
  for (std::size_t index = 0; index < claims_.size(); ++index) {
    const Claim& claim = claims_[index];
    if (port >= claim.firstPort && port - claim.firstPort < claim.portCount) {
      lastClaim_ = index;
      return &claim;
    }
  }
  return nullptr;
}

} // namespace pc
