#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "linux/text/Cp437.h"

namespace lnx {

// The glyph a CP437 byte shows on a PC screen, and the CP437 byte of a character (-1:
// CP437 has none). The defaults are the shared CP437 table.
using GlyphOfByte = char32_t (*)(uint8_t byte);
using ByteOfGlyph = int (*)(char32_t glyph);
int cp437Byte(char32_t glyph);

// Between the door's CP437 bytes and a caller whose terminal speaks UTF-8.
//
// To the caller, each byte becomes its glyph in UTF-8, except the controls the door
// means as controls: CR, LF, BS, BEL, ESC with the rest of an escape sequence, and a
// host color code (byte 3 and the color index after it, which the door sends raw only
// in the host's own color mode), which pass untouched. From the caller, each character
// becomes its CP437 byte, "?" when CP437 has none, when it is malformed, or when its
// byte is one of those controls (a typed arrow glyph must not act as ESC). A character
// split across reads is joined first.
class Utf8Translator {
 public:
  explicit Utf8Translator(GlyphOfByte glyphOf = cp437Glyph, ByteOfGlyph byteOf = cp437Byte)
      : glyphOf(glyphOf), byteOf(byteOf) {}

  std::string toCaller(std::string_view doorBytes);
  std::string fromCaller(std::string_view callerBytes);
  // Whether the caller's bytes so far end inside a character.
  bool midCharacter() const { return missing > 0; }
  // Gives up a character the caller left unfinished: "?" for it, or nothing when none is.
  std::string endCharacter();

 private:
  enum class Sequence : uint8_t { None, Escape, Csi, ColorIndex };

  void sendByte(uint8_t byte, std::string& out);
  void takeByte(uint8_t byte, std::string& out);
  void finishCharacter(std::string& out);

  GlyphOfByte glyphOf;
  ByteOfGlyph byteOf;
  Sequence sequence = Sequence::None;
  // A caller's character in progress.
  char32_t glyph = 0;
  char32_t smallest = 0; // below this the sequence was overlong
  int missing = 0;
};

} // namespace lnx
