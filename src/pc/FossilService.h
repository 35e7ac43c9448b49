#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>

#include "pc/Int14Service.h"
#include "pc/IoBus.h"

namespace pc {

// A FOSSIL driver (INT 14h) on the PC's own UARTs. It drives each port's UART through the
// I/O bus, polled, and buffers what it receives, so the door may send through the same
// UART's registers while FOSSIL receives: both share one line.
//
// Port indexes it does not serve answer harmlessly: initialise leaves AX as it was (no
// signature), look-ahead reports no byte, status reports neither data nor carrier.
// Receive never waits (there is no one else to run meanwhile): with nothing received it
// answers AH = kFossilStatusTimeout.
class FossilService : public Int14Service {
 public:
  static constexpr size_t kReceiveBufferBytes = 4096;

  explicit FossilService(IoBus& io) : io_(io) {}

  void addPort(uint16_t index, uint16_t baseAddress);
  void call(Registers& regs) override;

  // What the door asked for, for tests: the last flow control bits, initialised or not.
  uint8_t flowControl(uint16_t index) const;
  bool active(uint16_t index) const;
  // Some port holds a received byte the door has not taken.
  bool hasReceived() const;

 private:
  struct Port {
    uint16_t baseAddress = 0;
    std::deque<uint8_t> received;
    uint8_t flowControl = 0;
    bool active = false;
  };

  void poll(Port& port);
  uint16_t status(Port& port);
  void initialise(Port& port, Registers& regs);
  void transmit(Port& port, Registers& regs);
  void receive(Port& port, Registers& regs);
  uint8_t readRegister(const Port& port, uint16_t offset);
  void writeRegister(const Port& port, uint16_t offset, uint8_t value);

  IoBus& io_;
  std::map<uint16_t, Port> ports_;
};

} // namespace pc
