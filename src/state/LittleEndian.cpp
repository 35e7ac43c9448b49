/*
 * Reads and writes integers and fixed-width texts in byte strings. Integer reads gather bytes
 * through one helper, which takes each byte by the bounds-checked readByte. Integer writes go
 * through a matching helper that grows the string first, and signed values pass through unsigned
 * types of the same width.
 */
#include "state/LittleEndian.h"

namespace door {

namespace {

// Only ever lengthens the string, so a write inside it leaves the size alone.
void reserveUpTo(std::string& bytes, std::size_t end) {
  if (bytes.size() < end)
    bytes.resize(end, '\0');
}

// Starts at the highest byte and shifts down: stored bytes 34 12 (hex) give 0x12, then 0x1234. The
// width must not exceed 4, the size of the result.
uint32_t readUnsigned(std::string_view bytes, std::size_t offset, std::size_t width) {
  uint32_t value = 0;
  for (std::size_t i = width; i-- > 0;)
    value = (value << 8) | readByte(bytes, offset + i);
  return value;
}

void writeUnsigned(std::string& bytes, std::size_t offset, std::size_t width, uint32_t value) {
  reserveUpTo(bytes, offset + width);
  for (std::size_t i = 0; i < width; ++i) {
    bytes[offset + i] = static_cast<char>(value & 0xFFu);
    value >>= 8;
  }
}

} // namespace

// This check is what makes every read past the end give zero: an int16 with only its first byte,
// 5, present reads as 5.
uint8_t readByte(std::string_view bytes, std::size_t offset) {
  return offset < bytes.size() ? static_cast<uint8_t>(bytes[offset]) : 0;
}

// The conversions from unsigned to signed are modulo 2^N (C++20), i.e. two's complement.
int16_t readInt16(std::string_view bytes, std::size_t offset) {
  return static_cast<int16_t>(static_cast<uint16_t>(readUnsigned(bytes, offset, 2)));
}

int32_t readInt32(std::string_view bytes, std::size_t offset) {
  return static_cast<int32_t>(readUnsigned(bytes, offset, 4));
}

std::string readText(std::string_view bytes, std::size_t offset, std::size_t width) {
  std::string text(width, '\0');
  for (std::size_t i = 0; i < width; ++i)
    text[i] = static_cast<char>(readByte(bytes, offset + i));
  return text;
}

void writeByte(std::string& bytes, std::size_t offset, uint8_t value) {
  writeUnsigned(bytes, offset, 1, value);
}

// The cast keeps the bit pattern: -2 becomes 0xFFFE and is stored as FE FF.
void writeInt16(std::string& bytes, std::size_t offset, int16_t value) {
  writeUnsigned(bytes, offset, 2, static_cast<uint16_t>(value));
}

void writeInt32(std::string& bytes, std::size_t offset, int32_t value) {
  writeUnsigned(bytes, offset, 4, static_cast<uint32_t>(value));
}

// "AB" at width 4 is stored with two spaces after it, so readText gives back four bytes, not two.
void writeText(std::string& bytes, std::size_t offset, std::size_t width, std::string_view text) {
  reserveUpTo(bytes, offset + width);
  for (std::size_t i = 0; i < width; ++i)
    bytes[offset + i] = i < text.size() ? text[i] : ' ';
}

std::string recordImage(std::string_view bytes, std::size_t length) {
  std::string image(bytes.substr(0, length));
  image.resize(length, '\0');
  return image;
}

} // namespace door
