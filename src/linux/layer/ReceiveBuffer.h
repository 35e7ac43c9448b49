#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace lnx {

// Bytes a line has read but the door has not yet taken, handed out one at a time.
class ReceiveBuffer {
 public:
  bool empty() const { return at == bytes.size(); }
  std::size_t size() const { return bytes.size() - at; }
  void refill(std::string more) {
    bytes = std::move(more);
    at = 0;
  }
  std::optional<uint8_t> take() {
    if (empty()) {
      return std::nullopt;
    }
    return static_cast<uint8_t>(bytes[at++]);
  }

 private:
  std::string bytes;
  std::size_t at = 0;
};

} // namespace lnx
