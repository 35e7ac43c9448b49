#include "console/attach/AttachProtocol.h"

#include <cstdint>

namespace lnx::attach {
namespace {

void appendUint16(std::string& out, int value) {
  const auto word = static_cast<uint16_t>(value);
  out += static_cast<char>(word & 0xFF);
  out += static_cast<char>(word >> 8);
}

int uint16At(std::string_view body, std::size_t offset) {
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
  if (size.rows == 0 || size.columns == 0)
    return std::nullopt;
  return size;
}

} // namespace lnx::attach
