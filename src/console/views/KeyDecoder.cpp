#include "console/views/KeyDecoder.h"

#include <array>

#include "linux/text/Cp437.h"

namespace lnx {
namespace {

constexpr uint8_t kNul = 0x00;
constexpr uint8_t kBackspace = 0x08;
constexpr uint8_t kLf = 0x0A;
constexpr uint8_t kCr = 0x0D;
constexpr uint8_t kEsc = 0x1B;
constexpr uint8_t kDel = 0x7F;

struct FinalKey {
  char final;
  uint8_t scanCode;
};

// ESC [ final and ESC O final (xterm, VT100 cursor and keypad modes); modifier
// parameters are ignored, as shifted arrows give plain arrows on a PC.
constexpr std::array<FinalKey, 11> kFinalKeys = {{
    {'A', kScanUp},
    {'B', kScanDown},
    {'C', kScanRight},
    {'D', kScanLeft},
    {'H', kScanHome},
    {'F', kScanEnd},
    {'P', kScanF1},
    {'Q', kScanF1 + 1},
    {'R', kScanF1 + 2},
    {'S', kScanF1 + 3},
    {'Z', kScanShiftTab},
}};

struct NumberKey {
  int number;
  uint8_t scanCode;
};

// ESC [ number ~ (VT220 editing keys and function keys, with the VT220 gaps at 16
// and 22; 7 and 8 are rxvt's Home and End).
constexpr std::array<NumberKey, 20> kNumberKeys = {{
    {1, kScanHome},     {2, kScanInsert},  {3, kScanDelete},  {4, kScanEnd},     {5, kScanPageUp},
    {6, kScanPageDown}, {7, kScanHome},    {8, kScanEnd},     {11, kScanF1},     {12, kScanF1 + 1},
    {13, kScanF1 + 2},  {14, kScanF1 + 3}, {15, kScanF1 + 4}, {17, kScanF1 + 5}, {18, kScanF1 + 6},
    {19, kScanF1 + 7},  {20, kScanF1 + 8}, {21, kScanF1 + 9}, {23, kScanF11},    {24, kScanF12},
}};

// Key numbers have at most three digits; a longer run is no key, and is counted without
// being multiplied so that any number of digits cannot overflow.
std::optional<int> leadingNumber(std::string_view parameters) {
  constexpr size_t kMaxKeyDigits = 3;
  int number = 0;
  size_t digits = 0;
  while (digits < parameters.size() && parameters[digits] >= '0' && parameters[digits] <= '9') {
    if (digits < kMaxKeyDigits)
      number = number * 10 + (parameters[digits] - '0');
    ++digits;
  }
  if (digits == 0 || digits > kMaxKeyDigits) {
    return std::nullopt;
  }
  return number;
}

// Only digits and ';' (modifiers); a private marker means a report, not a key.
bool plainParameters(std::string_view parameters) {
  for (char c : parameters) {
    if (!(c == ';' || (c >= '0' && c <= '9'))) {
      return false;
    }
  }
  return true;
}

} // namespace

void KeyDecoder::feed(std::string_view bytes, uint64_t nowMs) {
  poll(nowMs);
  for (char b : bytes) {
    feedByte(static_cast<uint8_t>(b));
  }
  lastByteMs_ = nowMs;
}

void KeyDecoder::poll(uint64_t nowMs) {
  if (!tokenizer_.open() || nowMs - lastByteMs_ < kEscapeTimeoutMs) {
    return;
  }
  // A held ESC was a key of its own; a cut sequence is dropped.
  if (tokenizer_.settle()) {
    plain(kEsc);
  }
}

std::optional<uint64_t> KeyDecoder::deadlineMs() const {
  if (!tokenizer_.open()) {
    return std::nullopt;
  }
  return lastByteMs_ + kEscapeTimeoutMs;
}

std::string KeyDecoder::takeKey() {
  if (keys_.empty()) {
    return {};
  }
  std::string key = std::move(keys_.front());
  keys_.pop_front();
  return key;
}

void KeyDecoder::feedByte(uint8_t byte) {
  const KeyToken token = tokenizer_.feed(byte);
  switch (token.kind) {
  case KeyToken::Kind::Byte:
    ground(token.byte);
    return;
  case KeyToken::Kind::EscapeOpened:
    escapeOpened();
    return;
  case KeyToken::Kind::LoneEscape:
    plain(kEsc); // ESC ESC: the first was a key of its own
    return;
  case KeyToken::Kind::Csi:
  case KeyToken::Kind::Ss3:
    sequenceKey(token);
    return;
  case KeyToken::Kind::LinuxFunction:
    if (token.byte >= 'A' && token.byte <= 'E') {
      extended(static_cast<uint8_t>(kScanF1 + (token.byte - 'A'))); // Linux console F1..F5
    }
    return;
  case KeyToken::Kind::EscapeByte: // ESC and a character (Alt): no PC key
  case KeyToken::Kind::None:
    return;
  }
}

void KeyDecoder::ground(uint8_t byte) {
  if (byte < 0x80 && !utf8_.pending()) {
    character(byte);
    return;
  }
  decoded_.clear();
  utf8_.feed(byte, decoded_);
  for (char32_t c : decoded_) {
    character(c);
  }
}

// An ESC cuts a UTF-8 character short, as any ASCII byte does.
void KeyDecoder::escapeOpened() {
  if (utf8_.pending()) {
    utf8_.reset();
    character(kReplacementCharacter);
  }
  afterCr_ = false;
}

void KeyDecoder::character(char32_t c) {
  bool afterCr = afterCr_;
  afterCr_ = false;
  if (c == kDel || c == kBackspace) {
    plain(kBackspace);
  } else if (c == kCr) {
    plain(kCr);
    afterCr_ = true;
  } else if (c == kLf) {
    if (!afterCr) {
      plain(kCr);
    }
  } else if (c != kNul) {
    if (auto byte = unicodeToCp437(c); byte && *byte != kNul) {
      plain(*byte);
    }
  }
}

void KeyDecoder::sequenceKey(const KeyToken& token) {
  if (token.overlong || !plainParameters(token.parameters)) {
    return;
  }
  if (token.kind == KeyToken::Kind::Csi && token.byte == '~') {
    auto number = leadingNumber(token.parameters);
    for (const NumberKey& key : kNumberKeys) {
      if (number && key.number == *number) {
        extended(key.scanCode);
        return;
      }
    }
    return;
  }
  for (const FinalKey& key : kFinalKeys) {
    if (key.final == static_cast<char>(token.byte)) {
      extended(key.scanCode);
      return;
    }
  }
}

void KeyDecoder::extended(uint8_t scanCode) {
  keys_.push_back(std::string{'\0', static_cast<char>(scanCode)});
}

void KeyDecoder::plain(uint8_t byte) { keys_.push_back(std::string(1, static_cast<char>(byte))); }

} // namespace lnx
