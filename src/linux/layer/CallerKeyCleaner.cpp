/*
 * Runs a caller's bytes through the tokenizer and builds the cleaned output from the tokens that
 * come back. feed() and poll() share the tokenizer's state and lastByteMs, from which the deadline
 * of an unfinished sequence is reckoned.
 */
#include "linux/layer/CallerKeyCleaner.h"

namespace lnx {
namespace {

constexpr uint8_t kNul = 0x00;
constexpr uint8_t kBackspace = 0x08;
constexpr uint8_t kLineFeed = 0x0A;
constexpr uint8_t kCarriageReturn = 0x0D;
constexpr uint8_t kEscape = 0x1B;
constexpr uint8_t kDelete = 0x7F;

} // namespace

std::string CallerKeyCleaner::feed(std::string_view bytes, uint64_t nowMs) {
  // The pause is settled against the previous byte's time before the new bytes are taken: ESC at 0
  // ms and [ at 150 ms come out as two keys, not as the start of a sequence.
  std::string out = poll(nowMs);
  for (char c : bytes) {
    take(static_cast<uint8_t>(c), out);
  }
  // An empty feed must not push the deadline back.
  if (!bytes.empty()) {
    lastByteMs = nowMs;
  }
  return out;
}

std::string CallerKeyCleaner::poll(uint64_t nowMs) {
  std::string out;
  const std::optional<uint64_t> deadline = deadlineMs();
  if (deadline && nowMs >= *deadline && tokenizer.settle()) {
    out += static_cast<char>(kEscape);
  }
  return out;
}

std::optional<uint64_t> CallerKeyCleaner::deadlineMs() const {
  if (!tokenizer.open()) {
    return std::nullopt;
  }
  return lastByteMs + kPauseMs;
}

void CallerKeyCleaner::take(uint8_t byte, std::string& out) {
  // The flag lasts for one byte: CR LF LF gives CR LF, since only the first LF belongs to the
  // Enter.
  const bool enterBefore = afterCr;
  afterCr = false;
  const KeyToken token = tokenizer.feed(byte);
  switch (token.kind) {
  case KeyToken::Kind::Byte:
    if (enterBefore && (token.byte == kNul || token.byte == kLineFeed)) {
      return;
    }
    plain(token.byte, out);
    return;
  case KeyToken::Kind::LoneEscape:
    out += static_cast<char>(kEscape);
    return;
  case KeyToken::Kind::EscapeByte:
    // Not a key sequence (a lone ESC typed before another key, or Alt+key): both pass.
    out += static_cast<char>(kEscape);
    plain(token.byte, out);
    return;
  case KeyToken::Kind::None:
  case KeyToken::Kind::EscapeOpened:
  case KeyToken::Kind::Csi:
  case KeyToken::Kind::Ss3:
  case KeyToken::Kind::LinuxFunction:
    return; // a key sequence is dropped whole
  }
}

void CallerKeyCleaner::plain(uint8_t byte, std::string& out) {
  switch (byte) {
  case kCarriageReturn:
    afterCr = true;
    break;
  case kDelete:
    byte = kBackspace;
    break;
  default:
    break;
  }
  out += static_cast<char>(byte);
}

} // namespace lnx
