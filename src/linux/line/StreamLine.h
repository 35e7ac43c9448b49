#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "linux/line/ByteStream.h"
#include "linux/line/LinuxLine.h"
#include "linux/line/ReceiveQueue.h"

namespace lnx {

constexpr uint32_t kDefaultBitsPerSecond = 115200;

// Ten bits per character on the wire: start, eight data bits, stop.
constexpr uint32_t charactersPerSecondAt(uint32_t bitsPerSecond) { return bitsPerSecond / 10; }

// A caller on a connected byte stream: a socket, an inherited descriptor, or stdin and
// stdout. The carrier is the connection: up from the start, down for good at end of
// file, a reset, a broken pipe, a hang-up, or an out buffer the peer left unread
// (ByteStream::kOutLimitBytes). CTS stays up, as a modem keeps it without a carrier;
// DSR follows the carrier. Dropping DTR hangs up: the connection is shut down and closed.
//
// The stream holds back: it reads only while its receive queue has room, so what the
// door has not drained yet waits in the peer's socket, under its flow control.
class StreamLine : public LinuxLine {
 public:
  // bitsPerSecond paces what the door receives; 0 leaves it unpaced.
  StreamLine(int readFd, int writeFd, ByteStream::Ownership ownership,
             uint32_t bitsPerSecond = kDefaultBitsPerSecond);

  std::optional<uint8_t> receive() override { return received.take(); }
  bool hasReceived() const override { return !received.empty(); }
  std::size_t receivedCount() const override { return received.size(); }
  void send(std::string_view bytes) override;
  void flush() override;
  uint8_t modemStatus() override;
  void setModemControl(uint8_t lines) override;
  uint32_t charactersPerSecond() const override { return cps; }
  bool holdsBack() const override { return true; }
  void watch(PollSet& set) override;
  void ready(const PollSet& set) override;

 protected:
  // The wire's framing, for a protocol between the door's bytes and the stream. fromWire
  // gives at most as many bytes as it was given.
  virtual std::string fromWire(std::string_view wire) { return std::string(wire); }
  virtual std::string toWire(std::string_view bytes) { return std::string(bytes); }
  ByteStream& wire() { return stream; }

 private:
  ByteStream stream;
  uint32_t cps;
  ReceiveQueue received;
};

} // namespace lnx
