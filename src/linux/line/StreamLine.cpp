/*
 * Works out the modem lines from the stream's open state on each call, keeping no copy, and treats
 * any control write without DTR as a hang-up.
 */
#include "linux/line/StreamLine.h"

namespace lnx {

StreamLine::StreamLine(int readFd, int writeFd, ByteStream::Ownership ownership,
                       uint32_t bitsPerSecond)
    : QueuedLine(bitsPerSecond), stream(readFd, writeFd, ownership) {}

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

} // namespace lnx
