/*
 * Builds and reads the redraw request's body and sends single messages without blocking.
 */
#include "console/attach/AttachProtocol.h"

#include <sys/socket.h>

#include <cerrno>
#include <cstdint>

namespace lnx::attach {
namespace {

// Low byte first: 300 goes out as 0x2C 0x01.
void appendUint16(std::string& out, int value) {
  const auto word = static_cast<uint16_t>(value);
  out += static_cast<char>(word & 0xFF);
  out += static_cast<char>(word >> 8);
}

int uint16At(std::string_view body, std::size_t offset) {
  // Unsigned first: where char is signed, a byte from 0x80 up would turn the result negative.
  return static_cast<uint8_t>(body[offset]) | (static_cast<uint8_t>(body[offset + 1]) << 8);
}

} // namespace

std::string redrawMessage(std::optional<TerminalSize> size) {
  std::string message(1, kRedraw);
  appendUint16(message, size ? size->rows : 0);
  appendUint16(message, size ? size->columns : 0);
  return message;
}

std::optional<TerminalSize> redrawSize(std::string_view body) {
  if (body.size() < 4)
    return std::nullopt;
  const TerminalSize size{uint16At(body, 0), uint16At(body, 2)};
  // One zero is enough to make the whole size unknown.
  if (size.rows == 0 || size.columns == 0)
    return std::nullopt;
  return size;
}

bool sendMessage(int fd, char kind, std::string_view body) {
  std::string message(1, kind);
  message += body;
  ssize_t n = -1;
  do {
    // With MSG_NOSIGNAL a peer that is gone gives EPIPE, not a SIGPIPE that could end the process.
    n = ::send(fd, message.data(), message.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
  } while (n < 0 && errno == EINTR);
  return n == static_cast<ssize_t>(message.size());
}

} // namespace lnx::attach
