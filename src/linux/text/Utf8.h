// UTF-8 encoding and decoding, the sysop terminal's character set (RFC 3629).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace lnx {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// Appends the UTF-8 form of a code point; surrogates and values above U+10FFFF
// are written as U+FFFD.
void appendUtf8(std::string& out, char32_t codePoint);

// Decodes UTF-8 one byte at a time, as bytes come from a terminal. Malformed input
// (a stray continuation byte, a cut sequence, an overlong form, a surrogate, a value
// above U+10FFFF) gives U+FFFD.
class Utf8Decoder {
 public:
  // Appends what the byte completes: nothing while a sequence is open, one code
  // point, or two when the byte cuts an open sequence short (U+FFFD for the cut
  // sequence, then the byte's own ASCII character).
  void feed(uint8_t byte, std::u32string& out);
  bool pending() const { return needed_ > 0; }
  void reset() { needed_ = 0; }

 private:
  void start(uint8_t byte, std::u32string& out);

  char32_t value_ = 0;
  char32_t minimum_ = 0;
  int needed_ = 0;
};

// Decodes a whole text; a sequence left open at the end gives U+FFFD.
std::u32string decodeUtf8(std::string_view bytes);

} // namespace lnx
