#include "linux/line/QueuedLine.h"

namespace lnx {

void QueuedLine::ready(const PollSet& set) {
  ByteStream& stream = wire();
  const ByteStream::Readiness readiness = stream.readiness(set);
  if (readiness.readable) {
    received.push(fromWire(stream.readSome(received.room())));
  }
  if (readiness.hungUp && forgetPeer()) {
    return;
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
