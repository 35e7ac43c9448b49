#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "linux/text/KeyTokenizer.h"

namespace lnx {

// Cleans what a caller's terminal sends for its keys into the bytes a DOS-era caller's
// keys gave the door:
//   DEL (127)                  -> BS (8): Backspace on PuTTY, xterm and telnet clients
//   CR NUL, CR LF              -> CR: a telnet client's or a line-mode pty's Enter
//   ESC [ ... final            -> nothing: arrows, Home/End, Ins/Del, PgUp/PgDn, F-keys
//   ESC [ [ x                  -> nothing: the Linux console's F1..F5
//   ESC O ... final            -> nothing: SS3 keys (application cursor keys, VT100 PF1..4)
//   ESC, then a pause          -> ESC: a lone Escape key
//
// The sequences are KeyTokenizer's, read strictly: a byte that does not fit a sequence
// (a control byte, an intermediate byte in SS3, a byte after ESC [ [ that is no final)
// ends it and is then taken as itself, and there is no length limit. A sequence cut short
// by a pause of kPauseMs is dropped, so a lost final byte cannot swallow the caller's next
// key.
//
// Nothing but a lone ESC is ever held back: all other bytes come out, or are dropped,
// as they arrive, so cutting the input anywhere gives the same output.
class CallerKeyCleaner {
 public:
  // Terminals send a key's sequence in one write; 100 ms tells a person's Escape key
  // from the start of a sequence even over a slow link.
  static constexpr uint64_t kPauseMs = 100;

  // The clean bytes for what has arrived at nowMs.
  std::string feed(std::string_view bytes, uint64_t nowMs);
  // What a pause has settled by nowMs: a held lone ESC, or nothing.
  std::string poll(uint64_t nowMs);
  // When poll() has something to settle (a held ESC or a sequence cut short).
  std::optional<uint64_t> deadlineMs() const;
  bool holdsEscape() const { return tokenizer.holdsEscape(); }
  // True when feed() would hand this byte out as it is and change nothing else: a plain
  // byte between keys, which needs no clock.
  bool passesAsItIs(uint8_t byte) const {
    return !tokenizer.open() && !afterCr && byte != 0x1B && byte != 0x0D && byte != 0x7F;
  }

 private:
  void take(uint8_t byte, std::string& out);
  void plain(uint8_t byte, std::string& out);

  KeyTokenizer tokenizer{KeyGrammar{}};
  bool afterCr = false; // a NUL or LF next is the rest of that Enter
  uint64_t lastByteMs = 0;
};

} // namespace lnx
