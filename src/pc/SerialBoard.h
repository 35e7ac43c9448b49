#pragma once
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "pc/Cpu.h"
#include "pc/ExtInt14Service.h"
#include "pc/FossilService.h"
#include "pc/Int14Driver.h"
#include "pc/IoBus.h"
#include "pc/Line.h"
#include "pc/Pic8259.h"
#include "pc/Ticker.h"
#include "pc/Uart8250.h"

namespace pc {

// A serial port of the board and the line on its far side. Ports 1..8 get a UART at
// the base address and interrupt line given; the ports above 8 belong to the extended
// driver (base and irq unused).
struct SerialPort {
  int number;
  uint16_t baseAddress;
  uint8_t irq;
  Line& line;
};

// The serial side of the PC, the same in tests and in use: the I/O bus, the interrupt
// controller, the processor, a UART per port registered with the FOSSIL driver, the
// extended driver's ports, and the INT 14h driver chosen. The lines belong to the
// back-end and outlive the board.
class SerialBoard {
 public:
  SerialBoard(Ticker& ticker, const std::vector<SerialPort>& ports, Int14Driver driver);
  SerialBoard(const SerialBoard&) = delete;
  SerialBoard& operator=(const SerialBoard&) = delete;

  Uart8250& uart(int port) { return *uarts_.at(port); }
  FossilService& fossil() { return fossil_; }
  ExtInt14Service& extended() { return extended_; }
  // A caller byte the door can have now on some port: in its UART or a driver's buffer,
  // taken by its UART during the last pass of the loop (it may sit in the door's ring),
  // or in its line with the character time come.
  bool inputWaiting();
  // When a line's next byte may be taken, while only its character time holds it back.
  std::optional<uint64_t> nextReceiveMicroseconds();
  // The door's loop has passed once (it read its keyboard): each UART may take its
  // line's next byte.
  void loopPassed();

  IoBus io;
  Pic8259 pic;
  Cpu cpu{io, pic};

 private:
  void attachUart(const SerialPort& port, Ticker& ticker);

  std::map<int, std::unique_ptr<Uart8250>> uarts_;
  FossilService fossil_{io};
  ExtInt14Service extended_;
};

} // namespace pc
