/*
 * Checks the conversion between code page 437 bytes and Unicode, and the UTF-8 coding beneath it.
 * The first test takes all 256 bytes to code points and back, once directly and once through UTF-8
 * text, so the two directions must agree. The others compare chosen glyphs, a terminal stream and
 * malformed text with fixed expectations; what UTF-8 cannot hold must come out as U+FFFD.
 */
#include <gtest/gtest.h>

#include <string>

#include "linux/text/Cp437.h"
#include "linux/text/Utf8.h"

namespace {

using lnx::cp437ToUnicode;
using lnx::unicodeToCp437;

std::string allBytes() {
  std::string bytes;
  for (int b = 0; b < 256; ++b) {
    bytes += static_cast<char>(b);
  }
  return bytes;
}

TEST(Cp437, EveryByteRoundTripsThroughUnicodeAndUtf8) {
  for (int b = 0; b < 256; ++b) {
    auto byte = static_cast<uint8_t>(b);
    EXPECT_EQ(unicodeToCp437(cp437ToUnicode(byte)), byte) << "byte " << b;
  }
  std::u32string decoded = lnx::decodeUtf8(lnx::cp437ToUtf8(allBytes()));
  ASSERT_EQ(decoded.size(), 256u);
  std::string back;
  for (char32_t c : decoded) {
    back += static_cast<char>(unicodeToCp437(c).value_or('?'));
  }
  EXPECT_EQ(back, allBytes());
}

TEST(Cp437, GlyphsOfThePcScreen) {
  struct Row {
    uint8_t byte;
    char32_t expected;
  };
  const Row rows[] = {
      {0x01, U'☺'}, {0x03, U'♥'}, {0x07, U'•'}, {0x0D, U'♪'},      {0x1B, U'←'},
      {0x1F, U'▼'}, {0x41, U'A'}, {0x7F, U'⌂'}, {0x80, U'Ç'},      {0x9E, U'₧'},
      {0xB3, U'│'}, {0xC0, U'└'}, {0xC4, U'─'}, {0xDB, U'█'},      {0xE1, U'ß'},
      {0xF9, U'∙'}, {0xFA, U'·'}, {0xFE, U'■'}, {0xFF, U'\u00A0'},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(cp437ToUnicode(row.byte), row.expected) << "byte " << int(row.byte);
  }
  // The two lookups must differ at zero: were cp437ToUnicode(0) a space too, bytes 0x00 and 0x20
  // would share a code point and the round trip above would fail for one of them.
  EXPECT_EQ(lnx::cp437Glyph(0x00), U' '); // NUL shows blank
  EXPECT_EQ(unicodeToCp437(U'\r'), 0x0D); // ASCII controls stand for themselves
  EXPECT_EQ(unicodeToCp437(U'€'), std::nullopt);
  EXPECT_EQ(unicodeToCp437(U'中'), std::nullopt);
}

TEST(Cp437, TerminalStreamKeepsConsoleControlsAndDrawsTheRest) {
  // The length is given because the text holds a NUL: without it the string would end there and
  // lose its last two bytes.
  std::string in("\x1b[1mA\x07\x01\x08\t\r\n\x00\xC4", 13);
  EXPECT_EQ(lnx::cp437ToTerminalUtf8(in), "\x1b[1mA\x07☺\x08\t\r\n ─");
}

TEST(Utf8, EncodesEachLengthAndReplacesInvalidCodePoints) {
  std::string out;
  for (char32_t c : {U'A', U'é', U'─', U'😀', char32_t{0xD800}, char32_t{0x110000}}) {
    lnx::appendUtf8(out, c);
  }
  EXPECT_EQ(out, "Aé─😀\uFFFD\uFFFD");
}

TEST(Utf8, MalformedInputGivesReplacementCharacters) {
  struct Row {
    std::string in;
    std::u32string expected;
  };
  // A sequence refused as a whole gives one mark, not one per byte: F0 80 83 A9 becomes a single
  // U+FFFD.
  const Row rows[] = {
      {"\xC3", U"\uFFFD"},             // cut at the end
      {"\x80z", U"\uFFFDz"},           // stray continuation
      {"\xC3z", U"\uFFFDz"},           // cut by an ASCII byte, which still counts
      {"\xC0\x80", U"\uFFFD"},         // overlong NUL
      {"\xE0\x83\xA9", U"\uFFFD"},     // overlong "é", three bytes
      {"\xF0\x80\x83\xA9", U"\uFFFD"}, // overlong "é", four bytes
      {"\xED\xA0\x80", U"\uFFFD"},     // surrogate
      {"\xF4\x90\x80\x80", U"\uFFFD"}, // above U+10FFFF
      {"\xFF", U"\uFFFD"},             // never a lead byte
      {"\xE2\x94\x80\xC3\xA9", U"─é"}, // valid, back to back
  };
  for (const Row& row : rows) {
    EXPECT_EQ(lnx::decodeUtf8(row.in), row.expected);
  }
}

} // namespace
