/*
 * Runs the bytes of both directions through the codec and sends the opening and any owed replies
 * at once.
 */
#include "linux/net/TelnetLine.h"

namespace lnx {

TelnetLine::TelnetLine(int readFd, int writeFd, ByteStream::Ownership ownership,
                       uint32_t bitsPerSecond, TelnetCodec::Mode mode)
    : StreamLine(readFd, writeFd, ownership, bitsPerSecond), telnet(mode) {
  const std::string opening = telnet.start();
  if (!opening.empty()) {
    wire().queue(opening);
    wire().flush();
  }
}

std::string_view TelnetLine::fromWire(std::string_view bytes) {
  // Kept in a member because the returned view points into it; the next call replaces it.
  decoded = telnet.decode(bytes);
  std::string replies = telnet.takeReplies();
  if (!replies.empty()) {
    wire().queue(replies);
    wire().flush();
  }
  return decoded;
}

std::string_view TelnetLine::toWire(std::string_view bytes) {
  encoded = telnet.toWire(bytes);
  return encoded;
}

} // namespace lnx
