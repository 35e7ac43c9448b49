#pragma once
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "pc/Cpu.h"
#include "pc/Int14Service.h"

namespace support {

// One INT 14h call as the door made it: the registers it set, the bytes ES:BX pointed at.
struct Int14Call {
  uint8_t ah = 0;
  uint8_t al = 0;
  uint16_t bx = 0;
  uint16_t cx = 0;
  uint16_t dx = 0;
  std::string buffer;

  bool operator==(const Int14Call&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Int14Call& call) {
  return out << std::hex << "{AH " << int(call.ah) << " AL " << int(call.al) << " BX " << call.bx
             << " CX " << call.cx << " DX " << call.dx << " \"" << call.buffer << "\"}" << std::dec;
}

// Stands in front of the machine's INT 14h driver and records every call the door makes.
// `beforeCall` runs before each is passed on, so a test can change the driver meanwhile.
class RecordingInt14 : public pc::Int14Service {
 public:
  RecordingInt14(pc::Cpu& cpu, pc::Int14Service& driver) : driver_(driver) {
    cpu.setInt14Service(this);
  }

  void call(pc::Registers& regs) override {
    calls.push_back({regs.ah(), regs.al(), regs.bx, regs.cx, regs.dx, std::string(regs.buffer)});
    if (beforeCall)
      beforeCall(calls.back());
    driver_.call(regs);
  }
  std::vector<Int14Call> take() { return std::exchange(calls, {}); }

  std::vector<Int14Call> calls;
  std::function<void(const Int14Call&)> beforeCall;

 private:
  pc::Int14Service& driver_;
};

} // namespace support
