/*
 * Models the processor's side of interrupts: the vector table, the interrupt flag and the door's
 * handlers, which get made-up far addresses. A handler is registered, its address is put in a
 * vector through the DOS call, and takeInterrupt finds it again through handlerAt. Hardware
 * interrupts are taken only in reached, which services the devices first.
 */
#include "pc/Cpu.h"

#include <utility>

#include "pc/InterruptNumbers.h"

namespace pc {

namespace {

constexpr uint16_t kHandlerBaseOffset = 0x0100;
constexpr uint16_t kHandlerStride = 0x10;

} // namespace

Cpu::Cpu(IoBus& io, Pic8259& pic) : io_(io), pic_(pic) {
  vectors_.fill(kBiosDefaultHandler);
  io_.setBoundary(this, &pic_);
}

// The bus was given a pointer to this object, so it must be detached before the object goes.
Cpu::~Cpu() { io_.setBoundary(nullptr); }

// An interrupt pending when CLI is reached is taken before it; one pending when STI is
// reached is taken after it.
void Cpu::disableInterrupts() {
  reached();
  interruptFlag_ = false;
  // The flag is now clear, so this call services the devices but takes no interrupt.
  reached();
}

void Cpu::enableInterrupts() {
  reached();
  interruptFlag_ = true;
  reached();
}

void Cpu::softwareInterrupt(uint8_t number, Registers& regs) {
  // INT clears the interrupt flag on entry; the service's IRET restores it.
  const bool savedFlag = std::exchange(interruptFlag_, false);
  if (number == kIntDos) {
    dosCall(regs);
  } else if (number == kIntSerial) {
    if (int14_)
      int14_->call(regs);
  } else if (number == kIntSystem) {
    if (regs.ax == kSystemGiveUpTimeSlice && multitasker_)
      multitasker_();
  }
  interruptFlag_ = savedFlag;
  // Interrupts that became pending while the service ran with the flag clear are taken here,
  // provided the flag was set before the call.
  reached();
}

void Cpu::setMultitasker(std::function<void()> giveUpTimeSlice) {
  multitasker_ = std::move(giveUpTimeSlice);
}

FarPointer Cpu::registerHandler(std::function<void()> handler) {
  const auto index = static_cast<uint16_t>(handlers_.size());
  handlers_.push_back(std::move(handler));
  // The index gives the address: the first handler is at offset 0x0100, the second at 0x0110.
  return {kDoorCodeSegment, static_cast<uint16_t>(kHandlerBaseOffset + index * kHandlerStride)};
}

void Cpu::unregisterHandler(FarPointer address) {
  if (address.segment != kDoorCodeSegment || address.offset < kHandlerBaseOffset)
    return;
  // The slot is emptied, not erased, because erasing would shift the later handlers away from the
  // addresses already given out. A vector still pointing here then finds no handler.
  const size_t index = (address.offset - kHandlerBaseOffset) / kHandlerStride;
  if (index < handlers_.size())
    handlers_[index] = nullptr;
}

void Cpu::reached() {
  io_.serviceDevices();
  // The flag and the controller are asked again after each interrupt, so several pending ones are
  // taken in turn.
  while (interruptFlag_ && pic_.pendingVector())
    takeInterrupt(pic_.acknowledge());
}

void Cpu::dosCall(Registers& regs) {
  // AL names the vector and AH the function. Functions other than get and set leave the registers
  // as they were.
  const uint8_t number = regs.al();
  if (regs.ah() == kDosGetVector) {
    regs.es = vectors_[number].segment;
    regs.bx = vectors_[number].offset;
  } else if (regs.ah() == kDosSetVector) {
    vectors_[number] = {regs.ds, regs.dx};
  }
}

void Cpu::takeInterrupt(uint8_t vectorNumber) {
  interruptFlag_ = false;
  // The flag is clear while the handler runs. A handler has to signal the end of interrupt itself;
  // it is done here only when the vector leads to none, so that the controller is not left
  // waiting.
  if (const auto* handler = handlerAt(vectors_[vectorNumber]))
    (*handler)();
  else
    pic_.endOfInterrupt();
  interruptFlag_ = true; // IRET: the flag was set when the interrupt was taken
}

const std::function<void()>* Cpu::handlerAt(FarPointer address) const {
  if (address.segment != kDoorCodeSegment || address.offset < kHandlerBaseOffset)
    return nullptr;
  const auto distance = static_cast<uint16_t>(address.offset - kHandlerBaseOffset);
  // Only the exact start of a slot counts: offset 0x0115 is 0x15 from the base, 5 past a slot, and
  // gives no handler.
  if (distance % kHandlerStride != 0)
    return nullptr;
  const size_t index = distance / kHandlerStride;
  if (index >= handlers_.size() || !handlers_[index])
    return nullptr;
  return &handlers_[index];
}

} // namespace pc
