#pragma once
#include <cstdint>
#include <optional>

#include "pc/IoDevice.h"

namespace pc {

// The PC's first 8259 interrupt controller, on ports 0x20 (command) and 0x21 (mask), in
// the mode the BIOS leaves it: edge-triggered, fully nested, vectors 0x08..0x0F.
class Pic8259 : public IoDevice {
 public:
  static constexpr uint16_t kCommandPort = 0x20;
  static constexpr uint16_t kMaskPort = 0x21;
  static constexpr uint16_t kPortCount = 2;
  static constexpr uint8_t kVectorBase = 0x08;
  static constexpr uint8_t kLineCount = 8;

  // Command port values (8259A data sheet: OCW2 and OCW3).
  static constexpr uint8_t kNonSpecificEoi = 0x20;
  static constexpr uint8_t kOcw3ReadIrr = 0x0A;
  static constexpr uint8_t kOcw3ReadIsr = 0x0B;
  static constexpr uint8_t kIcw1 = 0x10; // starts an initialisation sequence

  uint8_t in(uint16_t offset) override;
  void out(uint16_t offset, uint8_t value) override;

  // A device's interrupt request line. A rising edge latches the request; a request
  // withdrawn before it was taken is forgotten.
  void setRequest(uint8_t line, bool level);

  Pic8259() { setWantsService(false); } // it moves only when its registers or lines change

  // The vector of the request the Cpu should take now: the highest-priority unmasked
  // one, above every line in service. acknowledge() takes it (IRR to ISR). Kept, not
  // searched: the Cpu asks at every boundary, and it changes only with a request, the
  // mask, an acknowledge or an end of interrupt.
  std::optional<uint8_t> pendingVector() const { return pendingVector_; }
  uint8_t acknowledge();
  void endOfInterrupt();

  uint8_t mask() const { return mask_; }
  uint8_t requests() const { return irr_; }
  uint8_t inService() const { return isr_; }

 private:
  std::optional<uint8_t> pendingLine() const;
  void recomputePending();

  uint8_t irr_ = 0;
  uint8_t isr_ = 0;
  uint8_t mask_ = 0;
  uint8_t levels_ = 0;
  bool readIsr_ = false;
  uint8_t icwLeft_ = 0;
  std::optional<uint8_t> pendingVector_;
};

} // namespace pc
