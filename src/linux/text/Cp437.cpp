/*
 * Converts between screen bytes and Unicode through two forward tables and a reverse table derived
 * from them. cp437ToUnicode is the base: the reverse table is filled by calling it for all 256
 * bytes, and the string functions run each byte through it and append the result as UTF-8. The
 * terminal variant differs in letting a few control bytes through and in showing 0x00 as a space.
 */
#include "linux/text/Cp437.h"

#include <algorithm>
#include <array>
#include <utility>

#include "linux/text/Utf8.h"

namespace lnx {
namespace {

constexpr uint8_t kNul = 0x00;
constexpr uint8_t kBel = 0x07;
constexpr uint8_t kBs = 0x08;
constexpr uint8_t kTab = 0x09;
constexpr uint8_t kLf = 0x0A;
constexpr uint8_t kCr = 0x0D;
constexpr uint8_t kEsc = 0x1B;

// Indexed by the byte itself. Entry 0 is U+0000 rather than a glyph, which keeps the mapping one
// to one.
constexpr std::array<char32_t, 32> kControlGlyphs = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, // 00-07
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C, // 08-0F
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8, // 10-17
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC, // 18-1F
};

constexpr char32_t kHouse = 0x2302; // 0x7F

// Indexed by byte minus 0x80, so 0x82 reads entry 2, U+00E9.
constexpr std::array<char32_t, 128> kHighHalf = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5, // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0, // F8
};

using ReverseEntry = std::pair<char32_t, uint8_t>;

// The non-ASCII characters sorted by code point, for the way back.
const std::array<ReverseEntry, 160>& reverseTable() {
  // Built once, on first use. The size is exact: 31 control glyphs, the one for 0x7F and the 128
  // of the high half make 160. A change to the forward tables that alters how many characters lie
  // at or above 0x80 must change it too, or entries would overflow or keep empty slots.
  static const std::array<ReverseEntry, 160> table = [] {
    std::array<ReverseEntry, 160> entries{};
    size_t n = 0;
    for (int byte = 0; byte < 256; ++byte) {
      char32_t c = cp437ToUnicode(static_cast<uint8_t>(byte));
      if (c >= 0x80) {
        entries[n++] = {c, static_cast<uint8_t>(byte)};
      }
    }
    std::sort(entries.begin(), entries.end());
    return entries;
  }();
  return table;
}

bool passesToTerminal(uint8_t byte) {
  return byte == kBel || byte == kBs || byte == kTab || byte == kLf || byte == kCr || byte == kEsc;
}

} // namespace

char32_t cp437ToUnicode(uint8_t byte) {
  if (byte < kControlGlyphs.size()) {
    return kControlGlyphs[byte];
  }
  if (byte == 0x7F) {
    return kHouse;
  }
  if (byte < 0x80) {
    return byte;
  }
  return kHighHalf[byte - 0x80];
}

std::optional<uint8_t> unicodeToCp437(char32_t c) {
  if (c < 0x80) {
    // Two characters can therefore give the same byte: U+000D and the note U+266A both become
    // 0x0D.
    return static_cast<uint8_t>(c); // ASCII, its controls included
  }
  const auto& table = reverseTable();
  // Pairs compare by code point first, and byte 0 is the lowest partner, so the search cannot step
  // past a match. U+00E9 finds its entry with byte 0x82; U+20AC has none and lands on U+2190,
  // which the comparison below rejects.
  auto it = std::lower_bound(table.begin(), table.end(), ReverseEntry{c, 0});
  if (it == table.end() || it->first != c) {
    return std::nullopt;
  }
  return it->second;
}

char32_t cp437Glyph(uint8_t byte) { return byte == kNul ? U' ' : cp437ToUnicode(byte); }

std::string cp437ToUtf8(std::string_view bytes) {
  std::string out;
  // Only a starting size: a non-ASCII character takes two or three bytes in UTF-8, and the string
  // grows as needed.
  out.reserve(bytes.size());
  for (char b : bytes) {
    appendUtf8(out, cp437ToUnicode(static_cast<uint8_t>(b)));
  }
  return out;
}

std::string cp437ToTerminalUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char b : bytes) {
    auto byte = static_cast<uint8_t>(b);
    if (passesToTerminal(byte)) {
      out += b;
    } else {
      // The bytes 0x1B 0x01 0x00 come out as a bare ESC, the glyph U+263A and a space.
      appendUtf8(out, cp437Glyph(byte));
    }
  }
  return out;
}

} // namespace lnx
