/*
 * Carries text both ways between the door's CP437 bytes and a caller's UTF-8. Outgoing bytes pass
 * through sendByte, whose sequence state lets escape sequences and color indexes go out raw while
 * other bytes are drawn as glyphs. Incoming bytes pass through takeByte, which gathers a
 * multi-byte character and leaves finishCharacter to check and map it. Each direction keeps its
 * own state between calls, so a sequence or character may be split over two of them.
 */
#include "linux/text/Utf8Translator.h"

#include <optional>

#include "linux/text/Cp437.h"
#include "linux/text/Utf8.h"

namespace lnx {
namespace {

constexpr uint8_t kColorCode = 0x03;
constexpr uint8_t kBel = 0x07;
constexpr uint8_t kBs = 0x08;
constexpr uint8_t kLf = 0x0A;
constexpr uint8_t kCr = 0x0D;
constexpr uint8_t kEsc = 0x1B;
constexpr uint8_t kCsiIntroducer = '[';
constexpr char kUnknown = '?';

bool isDoorControl(uint8_t byte) {
  return byte == kCr || byte == kLf || byte == kBs || byte == kBel || byte == kEsc;
}

} // namespace

int cp437Byte(char32_t glyph) {
  const std::optional<uint8_t> byte = unicodeToCp437(glyph);
  return byte ? *byte : -1;
}

std::string Utf8Translator::toCaller(std::string_view doorBytes) {
  std::string out;
  out.reserve(doorBytes.size());
  for (char c : doorBytes) {
    sendByte(static_cast<uint8_t>(c), out);
  }
  return out;
}

void Utf8Translator::sendByte(uint8_t byte, std::string& out) {
  // ECMA-48 5.4: ESC, then intermediates 0x20-0x2F and a final 0x30-0x7E; CSI, then
  // parameters and intermediates 0x20-0x3F and a final 0x40-0x7E.
  if (sequence == Sequence::ColorIndex) {
    sequence = Sequence::None;
    out += static_cast<char>(byte);
    return;
  }
  if (sequence == Sequence::Escape) {
    if (byte == kCsiIntroducer) {
      sequence = Sequence::Csi;
      out += static_cast<char>(byte);
      return;
    }
    if (byte >= 0x20 && byte <= 0x7E) {
      // An intermediate byte keeps the sequence open: in ESC ( B, the 0x28 stays in Escape and the
      // 0x42 ends it.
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
  // Bytes that broke a sequence arrive here too, so an ESC in the middle of a CSI opens a new
  // sequence.
  if (byte == kEsc) {
    sequence = Sequence::Escape;
  } else if (byte == kColorCode) {
    sequence = Sequence::ColorIndex;
  }
  // 0x7F, bytes from 0x80 up and the remaining control bytes go to glyphOf, since on a PC screen
  // they are pictures.
  if (isDoorControl(byte) || byte == kColorCode || (byte >= 0x20 && byte < 0x7F)) {
    out += static_cast<char>(byte);
  } else {
    appendUtf8(out, glyphOf(byte));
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

void Utf8Translator::takeByte(uint8_t byte, std::string& out) {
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
  // ASCII goes straight through, controls included, so the caller's real Enter, Backspace and ESC
  // still work. Only characters that took several bytes are refused a control's byte.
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

std::string Utf8Translator::endCharacter() {
  if (missing == 0) {
    return {};
  }
  // Cleared so that the next byte begins a new character and is not joined to the abandoned one.
  missing = 0;
  return std::string(1, kUnknown);
}

void Utf8Translator::finishCharacter(std::string& out) {
  bool malformed = glyph < smallest || glyph > 0x10FFFF || (glyph >= 0xD800 && glyph <= 0xDFFF);
  int byte = malformed ? -1 : byteOf(glyph);
  // The range test comes before the cast, which would otherwise fold -1 into 0xFF. E2 86 90 builds
  // 2, 0x86, then 0x2190, the left arrow; if byteOf gives 0x1B for it, the door gets "?".
  if (byte < 0 || byte > 0xFF || isDoorControl(static_cast<uint8_t>(byte))) {
    out += kUnknown;
  } else {
    out += static_cast<char>(byte);
  }
}

} // namespace lnx
