// Turns the bytes a terminal sends for keys into PC keyboard keys: one byte for
// an ordinary key, 0 and the PC scan code for an extended key. No I/O: bytes and
// the time in, keys out.
#pragma once
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "linux/text/KeyTokenizer.h"
#include "linux/text/Utf8.h"

namespace lnx {

// PC scan codes of the extended keys.
inline constexpr uint8_t kScanShiftTab = 15;
inline constexpr uint8_t kScanF1 = 59; // F1..F10 are 59..68
inline constexpr uint8_t kScanHome = 71;
inline constexpr uint8_t kScanUp = 72;
inline constexpr uint8_t kScanPageUp = 73;
inline constexpr uint8_t kScanLeft = 75;
inline constexpr uint8_t kScanRight = 77;
inline constexpr uint8_t kScanEnd = 79;
inline constexpr uint8_t kScanDown = 80;
inline constexpr uint8_t kScanPageDown = 81;
inline constexpr uint8_t kScanInsert = 82;
inline constexpr uint8_t kScanDelete = 83;
inline constexpr uint8_t kScanF11 = 133;
inline constexpr uint8_t kScanF12 = 134;

// Byte rules: 0x7F and 0x08 give backspace (8); CR gives 13, and so does LF,
// except right after a CR (a CR LF pair is one Enter); NUL is dropped (a PC key
// never gives a lone 0); UTF-8 characters give their CP437 byte or nothing.
// ESC alone gives 27 once kEscapeTimeoutMs pass without a continuation; a key
// sequence the table does not know is dropped whole.
class KeyDecoder {
 public:
  static constexpr uint64_t kEscapeTimeoutMs = 40;

  void feed(std::string_view bytes, uint64_t nowMs);
  // Ends a lone ESC (or gives up a cut sequence) once its time has passed.
  void poll(uint64_t nowMs);
  // The time poll() has to be called by, while a sequence is open.
  std::optional<uint64_t> deadlineMs() const;

  bool hasKey() const { return !keys_.empty(); }
  std::string takeKey(); // empty when there is none

 private:
  void feedByte(uint8_t byte);
  void ground(uint8_t byte);
  void escapeOpened();
  void character(char32_t codePoint);
  void sequenceKey(const KeyToken& token);
  void extended(uint8_t scanCode);
  void plain(uint8_t byte);

  // A run too long for a key is skipped whole, whatever it holds.
  KeyTokenizer tokenizer_{
      {.skipOverlong = true, .ss3TakesIntermediates = true, .linuxLetterIsAnyByte = true}};
  uint64_t lastByteMs_ = 0;
  bool afterCr_ = false;
  Utf8Decoder utf8_;
  std::u32string decoded_;
  std::deque<std::string> keys_;
};

} // namespace lnx
