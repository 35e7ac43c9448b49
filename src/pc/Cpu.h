#pragma once
#include <array>
#include <cstdint>
#include <deque>
#include <functional>

#include "pc/FarPointer.h"
#include "pc/InstructionBoundary.h"
#include "pc/Int14Service.h"
#include "pc/IoBus.h"
#include "pc/Pic8259.h"
#include "pc/Registers.h"

namespace pc {

// The processor as the door sees it: the interrupt flag, the vector table, hardware
// interrupts taken at instruction boundaries, and software interrupts.
//
// Every call from the door into the emulated PC (an I/O access, CLI, STI, INT) begins and
// ends at an instruction boundary: devices are serviced, then, while the interrupt flag is set,
// pending hardware interrupts run the handler in their vector. A handler runs with the
// flag cleared; its return (IRET) restores it. A vector that holds no registered handler
// (the BIOS's default) is acknowledged at the controller and nothing else.
class Cpu : public InstructionBoundary {
 public:
  // Where the vectors point at power-on: the BIOS's default handler.
  static constexpr FarPointer kBiosDefaultHandler{0xF000, 0xFF53};
  // Handlers registered by the door get addresses in this segment.
  static constexpr uint16_t kDoorCodeSegment = 0x1000;

  Cpu(IoBus& io, Pic8259& pic);
  ~Cpu() override;
  Cpu(const Cpu&) = delete;
  Cpu& operator=(const Cpu&) = delete;

  // CLI and STI.
  void disableInterrupts();
  void enableInterrupts();
  bool interruptsEnabled() const { return interruptFlag_; }

  // INT n. INT 21h serves get/set vector, INT 14h the installed serial driver (none: the
  // registers come back unchanged, as the BIOS leaves an unknown call), INT 15h AX=1000h
  // the multitasker.
  void softwareInterrupt(uint8_t number, Registers& regs);
  void setInt14Service(Int14Service* service) { int14_ = service; }
  void setMultitasker(std::function<void()> giveUpTimeSlice);

  // A handler the door provides; the address to put in a vector.
  FarPointer registerHandler(std::function<void()> handler);
  void unregisterHandler(FarPointer address);

  FarPointer vector(uint8_t number) const { return vectors_[number]; }

  void reached() override;

 private:
  void dosCall(Registers& regs);
  void takeInterrupt(uint8_t vectorNumber);
  const std::function<void()>* handlerAt(FarPointer address) const;

  IoBus& io_;
  Pic8259& pic_;
  bool interruptFlag_ = true;
  std::array<FarPointer, 256> vectors_;
  // A deque: registering while a handler runs must not move the running one.
  std::deque<std::function<void()>> handlers_; // index = (offset - base) / stride
  Int14Service* int14_ = nullptr;
  std::function<void()> multitasker_;
};

} // namespace pc
