#include "linux/Utf8Translator.h"

#include <array>

namespace lnx {
namespace {

constexpr uint8_t kBel = 0x07;
constexpr uint8_t kBs = 0x08;
constexpr uint8_t kLf = 0x0A;
constexpr uint8_t kCr = 0x0D;
constexpr uint8_t kEsc = 0x1B;
constexpr uint8_t kCsiIntroducer = '[';
constexpr char kUnknown = '?';

// The glyphs of code page 437 as a PC's video adapter draws them, the control range and
// 0x7F included. 0x00 draws blank.
constexpr std::array<char32_t, 256> kGlyphs{
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, // 00
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C, // 08
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8, // 10
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC, // 18
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027, // 20
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F, // 28
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037, // 30
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F, // 38
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047, // 40
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F, // 48
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057, // 50
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F, // 58
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067, // 60
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F, // 68
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077, // 70
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302, // 78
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

bool isDoorControl(uint8_t byte) {
  return byte == kCr || byte == kLf || byte == kBs || byte == kBel || byte == kEsc;
}

void appendUtf8(char32_t glyph, std::string &out) {
  auto unit = [&out](uint32_t value) { out += static_cast<char>(value); };
  uint32_t code = glyph;
  if (code < 0x80) {
    unit(code);
  } else if (code < 0x800) {
    unit(0xC0 | (code >> 6));
    unit(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    unit(0xE0 | (code >> 12));
    unit(0x80 | ((code >> 6) & 0x3F));
    unit(0x80 | (code & 0x3F));
  } else {
    unit(0xF0 | (code >> 18));
    unit(0x80 | ((code >> 12) & 0x3F));
    unit(0x80 | ((code >> 6) & 0x3F));
    unit(0x80 | (code & 0x3F));
  }
}

} // namespace

char32_t cp437Glyph(uint8_t byte) { return kGlyphs[byte]; }

int cp437Byte(char32_t glyph) {
  if (glyph >= 0x20 && glyph < 0x7F) {
    return static_cast<int>(glyph);
  }
  for (std::size_t byte = 1; byte < kGlyphs.size(); ++byte) {
    if (kGlyphs[byte] == glyph) {
      return static_cast<int>(byte);
    }
  }
  return -1;
}

std::string Utf8Translator::toCaller(std::string_view doorBytes) {
  std::string out;
  out.reserve(doorBytes.size());
  for (char c : doorBytes) {
    sendByte(static_cast<uint8_t>(c), out);
  }
  return out;
}

void Utf8Translator::sendByte(uint8_t byte, std::string &out) {
  // ECMA-48 5.4: ESC, then intermediates 0x20-0x2F and a final 0x30-0x7E; CSI, then
  // parameters and intermediates 0x20-0x3F and a final 0x40-0x7E.
  if (sequence == Sequence::Escape) {
    if (byte == kCsiIntroducer) {
      sequence = Sequence::Csi;
      out += static_cast<char>(byte);
      return;
    }
    if (byte >= 0x20 && byte <= 0x7E) {
      sequence = byte <= 0x2F ? Sequence::Escape : Sequence::None;
      out += static_cast<char>(byte);
      return;
    }
    sequence = Sequence::None; // a broken sequence: the byte stands for itself
  } else if (sequence == Sequence::Csi) {
    if (byte >= 0x20 && byte <= 0x7E) {
      sequence = byte <= 0x3F ? Sequence::Csi : Sequence::None;
      out += static_cast<char>(byte);
      return;
    }
    sequence = Sequence::None;
  }
  if (byte == kEsc) {
    sequence = Sequence::Escape;
  }
  if (isDoorControl(byte) || (byte >= 0x20 && byte < 0x7F)) {
    out += static_cast<char>(byte);
  } else {
    appendUtf8(glyphOf(byte), out);
  }
}

std::string Utf8Translator::fromCaller(std::string_view callerBytes) {
  std::string out;
  out.reserve(callerBytes.size());
  for (char c : callerBytes) {
    takeByte(static_cast<uint8_t>(c), out);
  }
  return out;
}

void Utf8Translator::takeByte(uint8_t byte, std::string &out) {
  if (missing > 0) {
    if ((byte & 0xC0) == 0x80) {
      glyph = (glyph << 6) | (byte & 0x3F);
      if (--missing == 0) {
        finishCharacter(out);
      }
      return;
    }
    // Cut short: the part so far is one bad character, the byte starts afresh.
    missing = 0;
    out += kUnknown;
  }
  if (byte < 0x80) {
    out += static_cast<char>(byte);
  } else if (byte >= 0xC2 && byte <= 0xDF) {
    glyph = byte & 0x1F;
    smallest = 0x80;
    missing = 1;
  } else if (byte >= 0xE0 && byte <= 0xEF) {
    glyph = byte & 0x0F;
    smallest = 0x800;
    missing = 2;
  } else if (byte >= 0xF0 && byte <= 0xF4) {
    glyph = byte & 0x07;
    smallest = 0x10000;
    missing = 3;
  } else {
    out += kUnknown; // a stray continuation byte, or one that never starts UTF-8
  }
}

void Utf8Translator::finishCharacter(std::string &out) {
  bool malformed = glyph < smallest || glyph > 0x10FFFF || (glyph >= 0xD800 && glyph <= 0xDFFF);
  int byte = malformed ? -1 : byteOf(glyph);
  if (byte < 0 || byte > 0xFF || isDoorControl(static_cast<uint8_t>(byte))) {
    out += kUnknown;
  } else {
    out += static_cast<char>(byte);
  }
}

} // namespace lnx
