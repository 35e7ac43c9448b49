#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "pc/LineWatcher.h"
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
//
// The back-end pushes: what has arrived waits in the line's receive queue, and every call
// here works in memory (no system call), so a device may look as often as the door's
// polling loops make it. What is sent gathers in the line's send queue until flush().
//
// The device on a line may keep what it learnt of it between looks (LineWatcher); the
// back-end calls changed() whenever bytes may have arrived or the line's state moved on
// by itself (after a wait, when a test's peer is given bytes or lines), so the device
// looks again.
class Line {
 public:
  virtual ~Line() = default;

  // Takes the next byte of the receive queue; empty when none has arrived.
  virtual std::optional<uint8_t> receive() = 0;
  // True when receive() has a byte to hand out.
  virtual bool hasReceived() const = 0;
  // How many bytes receive() has to hand out, where the line knows.
  virtual std::size_t receivedCount() const { return hasReceived() ? 1 : 0; }
  // Queues bytes for the far side.
  virtual void send(std::string_view bytes) = 0;
  // A flush point: what the send queue holds leaves now, in one write where it can.
  virtual void flush() = 0;
  // CTS, DSR, RI and DCD in the kLine* bit positions, as the back-end last saw them.
  virtual uint8_t modemStatus() = 0;
  // DTR and RTS in the kLine* bit positions. Dropping DTR hangs the line up.
  virtual void setModemControl(uint8_t lines) = 0;
  // Characters per second the line carries (0: no pacing); the UART model takes
  // received bytes no faster than this.
  virtual uint32_t charactersPerSecond() const { return 0; }
  // True when the far side waits while the line holds its bytes (a socket's or a pty's
  // flow control): the UART then takes a byte only as fast as the door's loop drains
  // them, so a paste outrunning the loop stays with the far side instead of being lost.
  virtual bool holdsBack() const { return false; }

  // One device watches a line at a time; nullptr: none.
  void setWatcher(LineWatcher* watcher) { watcher_ = watcher; }
  void changed() {
    if (watcher_)
      watcher_->lineChanged();
  }

 private:
  LineWatcher* watcher_ = nullptr;
};

} // namespace pc
