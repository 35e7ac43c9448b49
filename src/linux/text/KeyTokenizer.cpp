/*
 * Splits a caller's byte stream into key tokens, one byte per call, using a state machine whose
 * state survives between calls. Plain bytes come back at once, while ESC reports that it opened
 * and leaves the next byte to decide between a sequence, a lone escape and an escaped byte. An
 * empty token means the byte was absorbed, and grammar selects how lenient the sequences are.
 */
#include "linux/text/KeyTokenizer.h"

namespace lnx {
namespace {

// ECMA-48 5.4: parameter bytes 0x30..0x3F, intermediate bytes 0x20..0x2F, final bytes
// 0x40..0x7E.
bool isParameter(uint8_t byte) { return byte >= 0x30 && byte <= 0x3F; }
bool isIntermediate(uint8_t byte) { return byte >= 0x20 && byte <= 0x2F; }
bool isFinal(uint8_t byte) { return byte >= 0x40 && byte <= 0x7E; }

} // namespace

KeyToken KeyTokenizer::scan(uint8_t byte) {
  switch (state) {
  case State::Ground:
    return ground(byte);
  case State::Escape:
    return escape(byte);
  case State::Csi:
  case State::Ss3:
    return sequence(byte);
  case State::LinuxFunction:
    return linuxFunction(byte);
  case State::Skip:
    // Swallows the rest of an overlong sequence, its final byte included, without making a token.
    if (isFinal(byte)) {
      state = State::Ground;
    }
    return {};
  }
  return {};
}

KeyToken KeyTokenizer::ground(uint8_t byte) {
  if (byte == kEscape) {
    state = State::Escape;
    return KeyToken::of(KeyToken::Kind::EscapeOpened);
  }
  return KeyToken::of(KeyToken::Kind::Byte, byte);
}

KeyToken KeyTokenizer::escape(uint8_t byte) {
  length = 0;
  overlong = false;
  if (byte == '[') {
    state = State::Csi;
    return {};
  }
  if (byte == 'O') {
    state = State::Ss3;
    return {};
  }
  if (byte == kEscape) {
    // The state stays Escape: the first ESC is reported as lone and the second is now the open
    // one.
    return KeyToken::of(KeyToken::Kind::LoneEscape);
  }
  state = State::Ground;
  return KeyToken::of(KeyToken::Kind::EscapeByte, byte);
}

KeyToken KeyTokenizer::sequence(uint8_t byte) {
  // Must come before the isFinal test, because a bracket (0x5B) is itself a final byte and would
  // end the sequence.
  if (state == State::Csi && byte == '[' && length == 0) {
    state = State::LinuxFunction;
    return {};
  }
  if (isParameter(byte) || (isIntermediate(byte) && takesIntermediates())) {
    keep(byte);
    return {};
  }
  if (isFinal(byte)) {
    KeyToken made =
        KeyToken::of(state == State::Csi ? KeyToken::Kind::Csi : KeyToken::Kind::Ss3, byte);
    made.parameters = std::string_view(kept.data(), length);
    made.overlong = overlong;
    state = State::Ground;
    return made;
  }
  state = State::Ground; // not a sequence after all: dropped, and the byte read anew
  // Going through ground lets an ESC that breaks off a sequence open the next one.
  return ground(byte);
}

KeyToken KeyTokenizer::linuxFunction(uint8_t byte) {
  state = State::Ground;
  if (grammar.linuxLetterIsAnyByte || isFinal(byte)) {
    return KeyToken::of(KeyToken::Kind::LinuxFunction, byte);
  }
  return ground(byte);
}

bool KeyTokenizer::takesIntermediates() const {
  return state == State::Csi || grammar.ss3TakesIntermediates;
}

void KeyTokenizer::keep(uint8_t byte) {
  // Bytes beyond the buffer are lost either way: the sequence is skipped whole, or delivered with
  // its first kMaxSequenceBytes parameters and the overlong mark.
  if (length < kMaxSequenceBytes) {
    kept[length++] = static_cast<char>(byte);
  } else if (grammar.skipOverlong) {
    state = State::Skip;
  } else {
    overlong = true;
  }
}

} // namespace lnx
