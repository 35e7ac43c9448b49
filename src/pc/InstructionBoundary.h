#pragma once

namespace pc {

// Reached on entry to and before the return of every call from the door into the
// emulated PC: devices move on and pending hardware interrupts are taken. The Cpu is the
// one implementation.
class InstructionBoundary {
 public:
  virtual ~InstructionBoundary() = default;
  virtual void reached() = 0;
};

} // namespace pc
