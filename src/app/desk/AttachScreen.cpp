/*
 * Replays a terminal byte stream into a grid of cells. feed() runs each byte through a three-state
 * parser: a finished sequence goes to csi(), which moves the cursor, erases, or hands colors to
 * rendition(), while text is decoded from UTF-8 and given to put(). Parser state, parameters and a
 * half-read character live in members, so a sequence may be split between two calls.
 */
#include "app/desk/AttachScreen.h"

#include <algorithm>
#include <array>
#include <string>

namespace lnx::desk {
namespace {

// ECMA-48 color numbers back to PC color numbers (the same swap both ways).
constexpr std::array<uint8_t, 8> kAnsiToPcColor = {0, 4, 2, 6, 1, 5, 3, 7};
constexpr std::size_t kMostParams = 16;

} // namespace

void AttachScreen::feed(std::string_view bytes) {
  std::u32string decoded;
  for (char byte : bytes) {
    const auto c = static_cast<unsigned char>(byte);
    if (state_ == State::Escape) {
      state_ = c == '[' ? State::Csi : State::Ground;
      // One zero parameter from the start, so back() is valid before the first digit and a bare
      // "m" acts as a reset.
      params_.assign(1, 0);
      privateMarker_ = false;
      continue;
    }
    if (state_ == State::Csi) {
      if (c >= '0' && c <= '9') {
        // The cap keeps a long run of digits from overflowing the int.
        params_.back() = std::min(params_.back() * 10 + (c - '0'), 9999);
      } else if (c == ';' && params_.size() < kMostParams) {
        params_.push_back(0);
      } else if (c >= '<' && c <= '?') {
        privateMarker_ = true;
      } else if (c >= 0x40 && c <= 0x7E) {
        state_ = State::Ground;
        if (!privateMarker_)
          csi(static_cast<char>(c));
      }
      continue;
    }
    if (c == 0x1B && !utf8_.pending()) {
      state_ = State::Escape;
      continue;
    }
    if (c == '\r') {
      column_ = 1;
      pendingWrap_ = false;
      continue;
    }
    if (c == '\n') {
      row_ = std::min(row_ + 1, kRows);
      pendingWrap_ = false;
      continue;
    }
    decoded.clear();
    utf8_.feed(c, decoded);
    for (char32_t glyph : decoded)
      put(glyph);
  }
}

void AttachScreen::put(char32_t glyph) {
  // A glyph in column 80 leaves the cursor there and only marks the wrap, which the next glyph
  // makes: a full row followed by CR LF moves down one row, not two. On row 25 nothing scrolls.
  if (pendingWrap_) {
    pendingWrap_ = false;
    column_ = 1;
    row_ = std::min(row_ + 1, kRows);
  }
  cells_[static_cast<std::size_t>((row_ - 1) * kColumns + column_ - 1)] = {glyph, attribute_};
  if (column_ == kColumns)
    pendingWrap_ = true;
  else
    ++column_;
}

// A missing parameter and an explicit 0 both give the fallback: ESC [5;H goes to row 5, column 1.
int AttachScreen::param(std::size_t index, int fallback) const {
  return index < params_.size() && params_[index] != 0 ? params_[index] : fallback;
}

void AttachScreen::csi(char final) {
  pendingWrap_ = false;
  switch (final) {
  case 'H':
  case 'f':
    row_ = std::clamp(param(0, 1), 1, kRows);
    column_ = std::clamp(param(1, 1), 1, kColumns);
    break;
  case 'A':
    row_ = std::max(row_ - param(0, 1), 1);
    break;
  case 'B':
    row_ = std::min(row_ + param(0, 1), kRows);
    break;
  case 'C':
    column_ = std::min(column_ + param(0, 1), kColumns);
    break;
  case 'D':
    column_ = std::max(column_ - param(0, 1), 1);
    break;
  case 'G':
    column_ = std::clamp(param(0, 1), 1, kColumns);
    break;
  case 'K':
    eraseLine(params_.empty() ? 0 : params_[0]);
    break;
  case 'J':
    eraseDisplay(params_.empty() ? 0 : params_[0]);
    break;
  case 'm':
    rendition();
    break;
  default:
    break;
  }
}

// Parameters apply in order to the attribute in force: from 0x07, ESC [1;31;44m gives 0x0F, then
// 0x0C, then 0x1C.
void AttachScreen::rendition() {
  for (int value : params_) {
    if (value == 0) {
      attribute_ = 0x07;
    } else if (value == 1) {
      attribute_ |= 0x08;
    } else if (value == 5) {
      attribute_ |= 0x80;
    } else if (value == 22) {
      attribute_ &= ~0x08;
    } else if (value == 25) {
      attribute_ &= ~0x80;
    } else if (value >= 30 && value <= 37) {
      attribute_ = static_cast<uint8_t>((attribute_ & 0xF8) | kAnsiToPcColor[value - 30]);
    } else if (value >= 90 && value <= 97) {
      attribute_ = static_cast<uint8_t>((attribute_ & 0xF0) | 0x08 | kAnsiToPcColor[value - 90]);
    } else if (value >= 40 && value <= 47) {
      attribute_ = static_cast<uint8_t>((attribute_ & 0x8F) | (kAnsiToPcColor[value - 40] << 4));
    } else if (value == 39) {
      attribute_ = static_cast<uint8_t>((attribute_ & 0xF8) | 0x07);
    } else if (value == 49) {
      attribute_ &= 0x8F;
    }
  }
}

// An erased cell takes the colors in force, as a terminal's does.
void AttachScreen::eraseLine(int mode) {
  // Both ends include the cursor's cell: at column 10, mode 0 clears 10 to 80 and mode 1 clears 1
  // to 10.
  const int from = mode == 0 ? column_ : 1;
  const int to = mode == 1 ? column_ : kColumns;
  for (int column = from; column <= to; ++column)
    cells_[static_cast<std::size_t>((row_ - 1) * kColumns + column - 1)] = {U' ', attribute_};
}

void AttachScreen::eraseDisplay(int mode) {
  // Rows are one run of cells, 0 to 1999, so a single loop clears the cursor's partial row and the
  // whole rows beyond it.
  const int cursor = (row_ - 1) * kColumns + column_ - 1;
  const int from = mode == 0 ? cursor : 0;
  const int to = mode == 1 ? cursor : kRows * kColumns - 1;
  for (int i = from; i <= to; ++i)
    cells_[static_cast<std::size_t>(i)] = {U' ', attribute_};
}

} // namespace lnx::desk
