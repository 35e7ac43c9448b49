// Splits what a terminal sends for its keys into tokens: plain bytes and key sequences,
// ESC [ ... final (CSI), ESC O ... final (SS3) and ESC [ [ x (the Linux console's F1..F5).
// No clock and no meaning: its user says when a held ESC has waited long enough, and what
// each token gives.
//
// The scanner follows the escape and CSI entry/param/intermediate states of Paul Williams'
// VT500 parser, with these changes: a sequence is handed out whole, as one token, instead
// of dispatched; SS3 takes parameters (xterm's ESC O 2 P for Shift-F1) before its final;
// a control byte inside a sequence ends it and is then read anew; 8-bit C1 introducers are
// not recognised (0x9B and 0x8F are CP437 letters, or parts of UTF-8 characters). Where
// its users read the grammar apart, a KeyGrammar says which way.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace lnx {

struct KeyToken {
  enum class Kind : uint8_t {
    None,          // the byte went into an open sequence, or was skipped with one
    Byte,          // a byte outside any sequence
    EscapeOpened,  // an ESC: a sequence or a lone Escape key, as what follows tells
    LoneEscape,    // the ESC held was a key of its own; this ESC is held in its place
    EscapeByte,    // the ESC held and a byte that opens no sequence (Alt and a key)
    Csi,           // ESC [ parameters final
    Ss3,           // ESC O parameters final
    LinuxFunction, // ESC [ [ letter
  };

  Kind kind = Kind::None;
  // Byte, EscapeByte: that byte; Csi, Ss3: the final byte; LinuxFunction: the letter.
  uint8_t byte = 0;
  // Csi, Ss3: the parameter and intermediate bytes; valid until the next byte is fed.
  std::string_view parameters;
  // Csi, Ss3: the run was longer than kMaxSequenceBytes; parameters hold its start.
  bool overlong = false;

  static KeyToken of(Kind kind, uint8_t byte = 0) {
    KeyToken made;
    made.kind = kind;
    made.byte = byte;
    return made;
  }
};

// Where the sysop's key decoder and the caller's key cleaner read the grammar apart.
struct KeyGrammar {
  // A run of parameter and intermediate bytes past kMaxSequenceBytes is no key: every
  // byte up to its final is skipped, controls and ESC included. Else it is read as any
  // sequence, and its token is marked overlong.
  bool skipOverlong = false;
  // SS3 takes intermediate bytes as CSI does; else one ends it, as a control byte does.
  bool ss3TakesIntermediates = false;
  // Whatever byte follows ESC [ [ is the key's letter; else only a final byte is, and
  // another ends the sequence, as a control byte does.
  bool linuxLetterIsAnyByte = false;
};

class KeyTokenizer {
 public:
  // Longer parameter runs are no key any terminal sends.
  static constexpr std::size_t kMaxSequenceBytes = 16;

  explicit KeyTokenizer(KeyGrammar grammar) : grammar(grammar) {}

  // Takes one byte: the token it completes, or one of kind None.
  KeyToken feed(uint8_t byte) {
    if (state == State::Ground && byte != kEscape) { // typed text, most bytes: no call
      return KeyToken::of(KeyToken::Kind::Byte, byte);
    }
    return scan(byte);
  }
  // Inside a sequence, or holding an ESC: what a pause would settle.
  bool open() const { return state != State::Ground; }
  bool holdsEscape() const { return state == State::Escape; }
  // Ends what is open, as a pause does: true when it was a held ESC, a key of its own; a
  // sequence cut short is dropped.
  bool settle() {
    const bool lone = state == State::Escape;
    state = State::Ground;
    return lone;
  }

 private:
  enum class State : uint8_t { Ground, Escape, Csi, Ss3, LinuxFunction, Skip };
  static constexpr uint8_t kEscape = 0x1B;

  KeyToken scan(uint8_t byte);
  KeyToken ground(uint8_t byte);
  KeyToken escape(uint8_t byte);
  KeyToken sequence(uint8_t byte);
  KeyToken linuxFunction(uint8_t byte);
  bool takesIntermediates() const;
  void keep(uint8_t byte);

  KeyGrammar grammar;
  State state = State::Ground;
  bool overlong = false;
  std::size_t length = 0;
  std::array<char, kMaxSequenceBytes> kept{};
};

} // namespace lnx
