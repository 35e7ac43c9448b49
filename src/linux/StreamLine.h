#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "linux/ByteStream.h"
#include "linux/ReceiveBuffer.h"
#include "pc/Line.h"

namespace lnx {

constexpr uint32_t kDefaultBitsPerSecond = 115200;

// Ten bits per character on the wire: start, eight data bits, stop.
constexpr uint32_t charactersPerSecondAt(uint32_t bitsPerSecond) { return bitsPerSecond / 10; }

// A caller on a connected byte stream: a socket, an inherited descriptor, or stdin and
// stdout. The carrier is the connection: up from the start, down for good at end of
// file, a reset, a broken pipe, a hang-up, or an out buffer the peer left unread
// (ByteStream::kOutLimitBytes). CTS stays up, as a modem keeps it without a carrier;
// DSR follows the carrier. Dropping DTR hangs up: the connection is shut down and closed.
class StreamLine : public pc::Line {
 public:
  // bitsPerSecond paces what the door receives; 0 leaves it unpaced.
  StreamLine(int readFd, int writeFd, ByteStream::Ownership ownership,
             uint32_t bitsPerSecond = kDefaultBitsPerSecond);

  std::optional<uint8_t> receive() override;
  void send(std::string_view bytes) override;
  void flush() override;
  uint8_t modemStatus() override;
  void setModemControl(uint8_t lines) override;
  uint32_t charactersPerSecond() const override { return cps; }
  int pollDescriptor() const override;
  bool hasBufferedInput() const override { return !received.empty(); }

 protected:
  // The wire's framing, for a protocol between the door's bytes and the stream.
  virtual std::string fromWire(std::string_view wire) { return std::string(wire); }
  virtual std::string toWire(std::string_view bytes) { return std::string(bytes); }
  ByteStream& wire() { return stream; }

 private:
  ByteStream stream;
  uint32_t cps;
  ReceiveBuffer received;
};

} // namespace lnx
