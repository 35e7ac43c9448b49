#include "linux/line/StreamLine.h"

namespace lnx {

StreamLine::StreamLine(int readFd, int writeFd, ByteStream::Ownership ownership,
                       uint32_t bitsPerSecond)
    : stream(readFd, writeFd, ownership), cps(charactersPerSecondAt(bitsPerSecond)) {}

void StreamLine::send(std::string_view bytes) { stream.queue(toWire(bytes)); }

void StreamLine::flush() { stream.flush(); }

uint8_t StreamLine::modemStatus() {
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

void StreamLine::watch(PollSet& set) { stream.watch(set, received.room() > 0); }

void StreamLine::ready(const PollSet& set) {
  const ByteStream::Readiness readiness = stream.readiness(set);
  if (readiness.readable) {
    received.push(fromWire(stream.readSome(received.room())));
  }
  if (readiness.writable) {
    stream.flush();
  }
  // A hang-up is the end of the call even with bytes still unread, as a modem drops the
  // carrier at once; what the line has already taken stays with the door.
  if (readiness.hungUp) {
    stream.hangUp();
  }
}

} // namespace lnx
