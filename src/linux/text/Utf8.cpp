/*
 * Converts between code points and UTF-8 in both directions, with U+FFFD written for whatever is
 * not valid. decodeUtf8 drives a Utf8Decoder over a whole text, and feed can also be called as
 * bytes arrive. A lead byte goes to start, which sets the bits so far, the smallest value allowed
 * and the count of bytes to come; feed then adds six bits per continuation byte and checks the
 * result.
 */
#include "linux/text/Utf8.h"

namespace lnx {
namespace {

constexpr char32_t kMaxCodePoint = 0x10FFFF;

bool isSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }
bool isContinuation(uint8_t byte) { return (byte & 0xC0) == 0x80; }

} // namespace

void appendUtf8(std::string& out, char32_t c) {
  if (c > kMaxCodePoint || isSurrogate(c)) {
    c = kReplacementCharacter;
  }
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    // U+00E9 shows the split: 0xE9 >> 6 is 3, giving 0xC3, and the low six bits 0x29 give 0xA9.
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

void Utf8Decoder::feed(uint8_t byte, std::u32string& out) {
  if (needed_ == 0) {
    start(byte, out);
    return;
  }
  if (!isContinuation(byte)) {
    // start leaves needed_ alone for an ASCII byte, so without this the next byte would still be
    // taken as part of the cut sequence.
    needed_ = 0;
    out += kReplacementCharacter;
    start(byte, out);
    return;
  }
  value_ = (value_ << 6) | (byte & 0x3F);
  if (--needed_ == 0) {
    // The checks wait for the last byte: C0 80 yields value 0, below the minimum 0x80, and so
    // U+FFFD.
    bool valid = value_ >= minimum_ && value_ <= kMaxCodePoint && !isSurrogate(value_);
    out += valid ? value_ : kReplacementCharacter;
  }
}

void Utf8Decoder::start(uint8_t byte, std::u32string& out) {
  if (byte < 0x80) {
    out += byte;
  } else if ((byte & 0xE0) == 0xC0) {
    value_ = byte & 0x1F;
    minimum_ = 0x80;
    needed_ = 1;
  } else if ((byte & 0xF0) == 0xE0) {
    value_ = byte & 0x0F;
    minimum_ = 0x800;
    needed_ = 2;
  } else if ((byte & 0xF8) == 0xF0) {
    value_ = byte & 0x07;
    minimum_ = 0x10000;
    needed_ = 3;
  } else {
    out += kReplacementCharacter;
  }
}

std::u32string decodeUtf8(std::string_view bytes) {
  std::u32string out;
  Utf8Decoder decoder;
  for (char b : bytes) {
    decoder.feed(static_cast<uint8_t>(b), out);
  }
  if (decoder.pending()) {
    out += kReplacementCharacter;
  }
  return out;
}

} // namespace lnx
