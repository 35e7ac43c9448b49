#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace lnx {

// The bytes a line has read from its descriptor and the door has not taken yet: a ring of
// fixed size, so reading never allocates and a line reads only as much as it has room for.
class ReceiveQueue {
 public:
  static constexpr std::size_t kCapacityBytes = 4096;

  bool empty() const { return count_ == 0; }
  std::size_t size() const { return count_; }
  std::size_t room() const { return kCapacityBytes - count_; }
  // Appends what fits; the caller reads no more than room().
  void push(std::string_view bytes) {
    for (char byte : bytes) {
      if (count_ == kCapacityBytes)
        return;
      bytes_[(head_ + count_++) % kCapacityBytes] = static_cast<uint8_t>(byte);
    }
  }
  std::optional<uint8_t> take() {
    if (count_ == 0)
      return std::nullopt;
    const uint8_t byte = bytes_[head_];
    head_ = (head_ + 1) % kCapacityBytes;
    --count_;
    return byte;
  }

 private:
  std::array<uint8_t, kCapacityBytes> bytes_{};
  std::size_t head_ = 0;
  std::size_t count_ = 0;
};

} // namespace lnx
