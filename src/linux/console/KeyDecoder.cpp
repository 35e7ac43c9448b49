#include "linux/console/KeyDecoder.h"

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

// Longer parameter runs are no key any terminal sends: skipped to their final byte.
constexpr size_t kMaxSequenceLength = 16;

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

bool isParameter(uint8_t byte) { return byte >= 0x30 && byte <= 0x3F; }
bool isIntermediate(uint8_t byte) { return byte >= 0x20 && byte <= 0x2F; }
bool isFinal(uint8_t byte) { return byte >= 0x40 && byte <= 0x7E; }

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
  if (state_ == State::Ground || nowMs - lastByteMs_ < kEscapeTimeoutMs) {
    return;
  }
  if (state_ == State::Escape) {
    plain(kEsc);
  }
  state_ = State::Ground; // a cut sequence is dropped
}

std::optional<uint64_t> KeyDecoder::deadlineMs() const {
  if (state_ == State::Ground) {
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
  if (state_ == State::Ground) {
    ground(byte);
    return;
  }
  sequenceByte(byte);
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

void KeyDecoder::character(char32_t c) {
  bool afterCr = afterCr_;
  afterCr_ = false;
  if (c == kEsc) {
    state_ = State::Escape;
  } else if (c == kDel || c == kBackspace) {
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

void KeyDecoder::sequenceByte(uint8_t byte) {
  switch (state_) {
  case State::Escape:
    sequence_.clear();
    if (byte == '[') {
      state_ = State::Csi;
    } else if (byte == 'O') {
      state_ = State::Ss3;
    } else if (byte == kEsc) {
      plain(kEsc); // ESC ESC: the first was a key of its own
    } else {
      state_ = State::Ground; // ESC and a character (Alt): no PC key
    }
    return;
  case State::Csi:
  case State::Ss3:
    if (state_ == State::Csi && byte == '[' && sequence_.empty()) {
      state_ = State::LinuxFunction;
    } else if (isParameter(byte) || isIntermediate(byte)) {
      sequence_ += static_cast<char>(byte);
      if (sequence_.size() > kMaxSequenceLength) {
        state_ = State::Discard;
      }
    } else if (isFinal(byte)) {
      finishSequence(byte);
    } else {
      state_ = State::Ground; // not a sequence after all: drop it, read the byte anew
      ground(byte);
    }
    return;
  case State::LinuxFunction:
    state_ = State::Ground;
    if (byte >= 'A' && byte <= 'E') {
      extended(static_cast<uint8_t>(kScanF1 + (byte - 'A'))); // Linux console F1..F5
    }
    return;
  case State::Discard:
    if (isFinal(byte)) {
      state_ = State::Ground;
    }
    return;
  case State::Ground:
    return;
  }
}

void KeyDecoder::finishSequence(uint8_t final) {
  bool csi = state_ == State::Csi;
  state_ = State::Ground;
  if (!plainParameters(sequence_)) {
    return;
  }
  if (csi && final == '~') {
    auto number = leadingNumber(sequence_);
    for (const NumberKey& key : kNumberKeys) {
      if (number && key.number == *number) {
        extended(key.scanCode);
        return;
      }
    }
    return;
  }
  for (const FinalKey& key : kFinalKeys) {
    if (key.final == static_cast<char>(final)) {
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
