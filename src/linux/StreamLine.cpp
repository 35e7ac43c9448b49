/*
 * Maps a byte stream onto a modem-style line: bytes pass through the framing hooks both ways, and
 * the stream's open state stands in for the carrier.
 */
#include "linux/StreamLine.h"

#include "linux/ReadyDescriptor.h"

namespace lnx {

StreamLine::StreamLine(int readFd, int writeFd, ByteStream::Ownership ownership,
                       uint32_t bitsPerSecond)
    : stream(readFd, writeFd, ownership), cps(charactersPerSecondAt(bitsPerSecond)) {}

std::optional<uint8_t> StreamLine::receive() {
  if (received.empty()) {
    received.refill(fromWire(stream.readSome()));
  }
  return received.take();
}

void StreamLine::send(std::string_view bytes) { stream.queue(toWire(bytes)); }

void StreamLine::flush() { stream.flush(); }

uint8_t StreamLine::modemStatus() {
  // Looks for a hang-up first, so the status reflects a caller who has just gone.
  stream.checkHangUp();
  if (!stream.open()) {
    return pc::kLineCts;
  }
  return pc::kLineCts | pc::kLineDsr | pc::kLineDcd;
}

void StreamLine::setModemControl(uint8_t lines) {
  if (!(lines & pc::kLineDtr)) {
    stream.hangUp();
  }
}

int StreamLine::pollDescriptor() const {
  // Bytes already buffered no longer show on the stream's descriptor.
  return !received.empty() ? alwaysReadableDescriptor() : stream.readDescriptor();
}

} // namespace lnx
