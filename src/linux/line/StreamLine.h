#pragma once
#include <cstdint>

#include "linux/line/ByteStream.h"
#include "linux/line/QueuedLine.h"

namespace lnx {

// A caller on a connected byte stream: a socket, an inherited descriptor, or stdin and
// stdout. The carrier is the connection: up from the start, down for good at end of
// file, a reset, a broken pipe, a hang-up, or an out buffer the peer left unread
// (ByteStream::kOutLimitBytes). CTS stays up, as a modem keeps it without a carrier;
// DSR follows the carrier. Dropping DTR hangs up: the connection is shut down and closed.
class StreamLine : public QueuedLine {
 public:
  // bitsPerSecond paces what the door receives; 0 leaves it unpaced.
  StreamLine(int readFd, int writeFd, ByteStream::Ownership ownership,
             uint32_t bitsPerSecond = kDefaultBitsPerSecond);

  uint8_t modemStatus() override;
  void setModemControl(uint8_t lines) override;

 protected:
  ByteStream& wire() override { return stream; }

 private:
  ByteStream stream;
};

} // namespace lnx
