// PC code page 437 and Unicode: the door's screen bytes as the sysop's UTF-8
// terminal shows them, and typed Unicode characters back as screen bytes.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lnx {

// The character a byte stands for. The control range 0x01-0x1F and 0x7F are the
// glyphs a PC draws for them (☺ ☻ ♥ ... ⌂); 0x00 is U+0000. One to one: every
// byte has its own code point.
char32_t cp437ToUnicode(uint8_t byte);

// The byte for a character, or nothing when code page 437 has none. ASCII
// (controls included) stands for itself; the glyph characters give their byte.
std::optional<uint8_t> unicodeToCp437(char32_t codePoint);

// What a cell holding the byte shows: its character, and a space for 0x00,
// which a PC draws blank.
char32_t cp437Glyph(uint8_t byte);

// Every byte as its character, in UTF-8 (0x00 stays U+0000, so the text converts
// back exactly).
std::string cp437ToUtf8(std::string_view bytes);

// A console byte stream for a UTF-8 terminal emulator: the controls a DOS console
// acts on (BEL, BS, TAB, LF, CR, ESC) pass unchanged, every other byte becomes
// its glyph as cp437Glyph gives it.
std::string cp437ToTerminalUtf8(std::string_view bytes);

} // namespace lnx
