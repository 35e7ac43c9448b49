#pragma once
#include <cstdint>

namespace pc {

// A device on the I/O bus. Offsets count from the first port of the device's range.
class IoDevice {
 public:
  virtual ~IoDevice() = default;
  virtual uint8_t in(uint16_t offset) = 0;
  virtual void out(uint16_t offset, uint8_t value) = 0;
  // Called at an instruction boundary while the device wants it: the device moves on by
  // itself here (a UART takes the next byte from its line).
  virtual void service() {}

  // A device that knows it has nothing to do says so, and the bus passes it by at every
  // boundary until it has work again; one that never says is serviced at every boundary.
  bool wantsService() const { return wantsService_; }

 protected:
  void setWantsService(bool wants) {
    wantsService_ = wants;
    if (wants && busWork_)
      *busWork_ = true;
  }

 private:
  friend class IoBus;
  bool wantsService_ = true;
  bool* busWork_ = nullptr; // the bus's flag: some device has work
};

} // namespace pc
