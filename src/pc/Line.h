#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

#include "pc/Uart8250Registers.h"

namespace pc {

// Modem status lines in the 8250 modem status register's bit positions, so the UART
// model copies them without translating.
constexpr uint8_t kLineCts = uart::kMsrCts;
constexpr uint8_t kLineDsr = uart::kMsrDsr;
constexpr uint8_t kLineRi = uart::kMsrRi;
constexpr uint8_t kLineDcd = uart::kMsrDcd;

// Modem control lines in the 8250 modem control register's bit positions.
constexpr uint8_t kLineDtr = uart::kMcrDtr;
constexpr uint8_t kLineRts = uart::kMcrRts;

// The far side of a serial port: a caller peer in tests, a socket, a serial device or
// a pty in use. One implementation per kind of line.
class Line {
 public:
  virtual ~Line() = default;

  // Takes the next received byte, without waiting; empty when none has arrived.
  virtual std::optional<uint8_t> receive() = 0;
  // Queues bytes for the far side; a back-end may batch them until flush().
  virtual void send(std::string_view bytes) = 0;
  virtual void flush() = 0;
  // CTS, DSR, RI and DCD in the kLine* bit positions.
  virtual uint8_t modemStatus() = 0;
  // DTR and RTS in the kLine* bit positions. Dropping DTR hangs the line up.
  virtual void setModemControl(uint8_t lines) = 0;
  // Characters per second the line carries (0: no pacing); the UART model takes
  // received bytes no faster than this.
  virtual uint32_t charactersPerSecond() const { return 0; }
  // A descriptor that becomes readable when a byte arrives, for idle waits (-1: none).
  virtual int pollDescriptor() const { return -1; }
  // True when bytes have arrived that receive() has not handed out yet (so an idle
  // wait on the descriptor would not see them).
  virtual bool hasBufferedInput() const { return false; }
};

} // namespace pc
