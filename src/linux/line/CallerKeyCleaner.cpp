/*
 * Runs the caller's bytes through a state machine that turns DEL into backspace, drops an LF or
 * NUL right after a CR and swallows CSI and SS3 key sequences. feed() settles an expired state
 * through poll(), then gives each byte to take(), which leaves bytes outside a sequence to
 * ground(). The state outlives the call, so a sequence may come in pieces.
 */
#include "linux/line/CallerKeyCleaner.h"

namespace lnx {
namespace {

constexpr uint8_t kNul = 0x00;
constexpr uint8_t kBackspace = 0x08;
constexpr uint8_t kLineFeed = 0x0A;
constexpr uint8_t kCarriageReturn = 0x0D;
constexpr uint8_t kEscape = 0x1B;
constexpr uint8_t kDelete = 0x7F;

// ECMA-48 5.4: parameter bytes 0x30..0x3F, intermediate bytes 0x20..0x2F, final bytes
// 0x40..0x7E.
bool isParameter(uint8_t byte) { return byte >= 0x30 && byte <= 0x3F; }
bool isIntermediate(uint8_t byte) { return byte >= 0x20 && byte <= 0x2F; }
bool isFinal(uint8_t byte) { return byte >= 0x40 && byte <= 0x7E; }

} // namespace

std::string CallerKeyCleaner::feed(std::string_view bytes, uint64_t nowMs) {
  // An ESC older than the pause goes out before a late '[' can turn it into a sequence.
  std::string out = poll(nowMs);
  for (char c : bytes) {
    take(static_cast<uint8_t>(c), out);
  }
  if (!bytes.empty()) {
    lastByteMs = nowMs;
  }
  return out;
}

std::string CallerKeyCleaner::poll(uint64_t nowMs) {
  std::string out;
  if (deadlineMs() && nowMs >= *deadlineMs()) {
    // Only a lone ESC is a key by itself; an unfinished sequence is dropped.
    if (state == State::Escape) {
      out += static_cast<char>(kEscape);
    }
    state = State::Ground;
  }
  return out;
}

std::optional<uint64_t> CallerKeyCleaner::deadlineMs() const {
  switch (state) {
  case State::Ground:
  // No deadline here: an LF is dropped however long after its CR it comes.
  case State::AfterCr:
    return std::nullopt;
  default:
    return lastByteMs + kPauseMs;
  }
}

void CallerKeyCleaner::ground(uint8_t byte, std::string& out) {
  switch (byte) {
  case kEscape:
    state = State::Escape;
    return;
  case kCarriageReturn:
    out += static_cast<char>(kCarriageReturn);
    state = State::AfterCr;
    return;
  case kDelete:
    out += static_cast<char>(kBackspace);
    break;
  default:
    out += static_cast<char>(byte);
    break;
  }
  state = State::Ground;
}

void CallerKeyCleaner::take(uint8_t byte, std::string& out) {
  switch (state) {
  case State::Ground:
    ground(byte, out);
    return;
  case State::AfterCr:
    state = State::Ground;
    if (byte == kNul || byte == kLineFeed) {
      return;
    }
    ground(byte, out);
    return;
  case State::Escape:
    if (byte == '[') {
      state = State::CsiEntry;
    } else if (byte == 'O') {
      state = State::Ss3;
    } else {
      // Not a key sequence (a lone ESC typed before another key, or Alt+key): both pass.
      out += static_cast<char>(kEscape);
      ground(byte, out);
    }
    return;
  case State::CsiEntry:
    // In ESC [ [ A the second '[' would otherwise end the sequence as a final byte and let the A
    // through.
    if (byte == '[') {
      state = State::LinuxFunction;
      return;
    }
    [[fallthrough]];
  case State::CsiParam:
    if (isParameter(byte) || isIntermediate(byte)) {
      state = State::CsiParam;
    } else if (isFinal(byte)) {
      state = State::Ground;
    } else {
      // A byte that fits no sequence breaks it off and counts as typed: ESC [ 1 CR yields the CR.
      ground(byte, out);
    }
    return;
  case State::LinuxFunction:
    if (isFinal(byte)) {
      state = State::Ground;
    } else {
      ground(byte, out);
    }
    return;
  case State::Ss3:
    // ESC O 5 P is swallowed whole: the 5 keeps the state, the P ends it.
    if (isParameter(byte)) {
      return;
    }
    if (isFinal(byte)) {
      state = State::Ground;
    } else {
      ground(byte, out);
    }
    return;
  }
}

} // namespace lnx
