#pragma once
#include <cstdint>
#include <map>
#include <optional>

#include "pc/Int14Service.h"
#include "pc/Line.h"
#include "pc/ReceivePacer.h"
#include "pc/Ticker.h"

namespace pc {

// The extended INT 14h driver that serves ports above 8, each on a line of its own. It
// holds one received byte in look-ahead, taken from the line no faster than the line's
// speed, and hands block writes to the line's send queue. Its output room is a settable
// figure, so tests can make the door wait for room.
//
// Port indexes it does not serve answer harmlessly: no byte waiting, no carrier, no room.
class ExtInt14Service : public Int14Service {
 public:
  static constexpr uint16_t kDefaultOutputRoom = 2048;

  explicit ExtInt14Service(Ticker& ticker) : ticker_(ticker) {}

  void addPort(uint16_t index, Line& line);
  void setOutputRoom(uint16_t index, uint16_t room);
  void call(Registers& regs) override;

  // The flow setting the door's initialise gave (BX), for tests.
  uint16_t flowSetting(uint16_t index) const;

  // A received byte the door can have now: in look-ahead, or in a line's queue with its
  // character time come.
  bool receiveInHand();
  // When a line's next byte may be taken, while only its character time holds it.
  std::optional<uint64_t> nextReceiveMicroseconds();

 private:
  struct Port {
    Line* line = nullptr;
    ReceivePacer pacer;
    uint32_t pacedCharactersPerSecond = 0;
    std::optional<uint8_t> waiting;
    uint16_t outputRoom = kDefaultOutputRoom;
    uint16_t flowSetting = 0;
    uint8_t modemControl = kLineDtr | kLineRts;
  };

  void followLineSpeed(Port& port);
  void fill(Port& port);
  uint16_t status(Port& port);
  void receive(Port& port, Registers& regs);
  void blockWrite(Port& port, Registers& regs);
  void setModemControl(Port& port, uint8_t lines);

  Ticker& ticker_;
  std::map<uint16_t, Port> ports_;
};

} // namespace pc
