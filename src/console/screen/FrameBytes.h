// The bytes of one step of a terminal frame (a cursor move, a rendition and a glyph; 24 at
// most, the closing one), gathered here and appended to the frame at once: a frame after
// one key is a few of these, and a dozen small appends to a string cost more than the
// cell's compare.
#pragma once
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace lnx {

class FrameBytes {
 public:
  void put(char byte) { bytes_[size_++] = byte; }
  void put(std::string_view text) {
    std::memcpy(bytes_ + size_, text.data(), text.size());
    size_ += text.size();
  }
  // A small non-negative number in decimal.
  void putNumber(int number) {
    if (number >= 0 && number < 10) {
      put(static_cast<char>('0' + number));
      return;
    }
    char digits[12];
    char* end = digits + sizeof digits;
    char* at = end;
    auto left = static_cast<unsigned>(number);
    do {
      *--at = static_cast<char>('0' + left % 10);
      left /= 10;
    } while (left != 0);
    put(std::string_view(at, static_cast<std::size_t>(end - at)));
  }
  void appendTo(std::string& out) const { out.append(bytes_, size_); }

 private:
  char bytes_[64]; // a step's bytes are bounded: 24 at most (the closing step)
  std::size_t size_ = 0;
};

} // namespace lnx
