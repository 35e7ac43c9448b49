#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <termios.h>

#include "linux/ByteStream.h"
#include "linux/ModemControl.h"
#include "linux/ReceiveBuffer.h"
#include "pc/Line.h"

namespace lnx {

// A caller on a serial device (a modem or a null-modem cable). The device runs in raw
// mode with CLOCAL, so the tty itself ignores the carrier: DCD, CTS and DSR are read
// and DTR and RTS driven through the modem-control lines, and dropping DTR is left to
// the modem to act on, as on a PC. The device's own settings come back at close.
class SerialLine : public pc::Line {
 public:
  // bitsPerSecond sets the device's speed; empty leaves the speed the host set. control
  // is the device's modem-control lines; empty: the modem-control ioctls on the device.
  SerialLine(const std::string& device, std::optional<uint32_t> bitsPerSecond,
             std::unique_ptr<ModemControl> control = nullptr);

  std::optional<uint8_t> receive() override;
  void send(std::string_view bytes) override;
  void flush() override;
  uint8_t modemStatus() override;
  void setModemControl(uint8_t lines) override;
  uint32_t charactersPerSecond() const override { return cps; }
  int pollDescriptor() const override;
  bool hasBufferedInput() const override { return !received.empty(); }

 private:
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
  uint32_t cps;
  ReceiveBuffer received;
};

} // namespace lnx
