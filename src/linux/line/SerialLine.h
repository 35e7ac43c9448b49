#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <termios.h>

#include "linux/line/ByteStream.h"
#include "linux/line/ModemControl.h"
#include "linux/line/QueuedLine.h"

namespace lnx {

// A caller on a serial device (a modem or a null-modem cable). The device runs in raw
// mode with CLOCAL, so the tty itself ignores the carrier: DCD, CTS and DSR are read
// and DTR and RTS driven through the modem-control lines, and dropping DTR is left to
// the modem to act on, as on a PC. The device's own settings come back at close.
//
// The modem lines are read after every wait of the machine (and so at the bounded rate it
// looks while busy), never when the door reads the modem status register. What the door
// has not drained yet waits in the device's own buffer, as far as that goes: a serial
// line at its set speed loses nothing as long as the door keeps up, as on a PC.
class SerialLine : public QueuedLine {
 public:
  // bitsPerSecond sets the device's speed; empty leaves the speed the host set. control
  // is the device's modem-control lines; empty: the modem-control ioctls on the device.
  SerialLine(const std::string& device, std::optional<uint32_t> bitsPerSecond,
             std::unique_ptr<ModemControl> control = nullptr);

  uint8_t modemStatus() override;
  void setModemControl(uint8_t lines) override;
  void ready(const PollSet& set) override;

 private:
  ByteStream& wire() override { return stream; }

  // The open device in raw mode; its settings are restored and it is closed last.
  class RawDevice {
   public:
    RawDevice(const std::string& path, std::optional<uint32_t> bitsPerSecond);
    ~RawDevice();
    RawDevice(const RawDevice&) = delete;
    RawDevice& operator=(const RawDevice&) = delete;
    int fd() const { return descriptor; }
    uint32_t bitsPerSecond() const;

   private:
    int descriptor = -1;
    termios saved{};
  };

  RawDevice device;
  ByteStream stream;
  std::unique_ptr<ModemControl> control;
  uint8_t lines;
};

} // namespace lnx
