#include "console/screen/ConsoleScreen.h"

#include <algorithm>
#include <atomic>
#include <utility>

namespace lnx {
namespace {

constexpr uint8_t kBel = 0x07;
constexpr uint8_t kBs = 0x08;
constexpr uint8_t kTab = 0x09;
constexpr uint8_t kLf = 0x0A;
constexpr uint8_t kCr = 0x0D;
constexpr uint8_t kCan = 0x18;
constexpr uint8_t kSub = 0x1A;
constexpr uint8_t kEsc = 0x1B;
constexpr int kTabWidth = 8;

// A sequence longer than this is abandoned, so that a stray ESC "[" or a control
// string opener cannot swallow the console's output for long.
constexpr int kMaxSequenceLength = 256;
constexpr int kMaxControlStringLength = 1024;
constexpr int kMaxParamValue = 9999;

// ECMA-48 SGR color order (black, red, green, yellow, blue, magenta, cyan, white)
// as PC color numbers (black, blue, green, cyan, red, magenta, brown, grey).
constexpr std::array<uint8_t, 8> kAnsiToPcColor = {0, 4, 2, 6, 1, 5, 3, 7};

bool isC0(uint8_t byte) { return byte < 0x20; }
bool isIntermediate(uint8_t byte) { return byte >= 0x20 && byte <= 0x2F; }
bool isPrivateMarker(uint8_t byte) { return byte >= 0x3C && byte <= 0x3F; }
bool isFinal(uint8_t byte) { return byte >= 0x40 && byte <= 0x7E; }

// Shared by every screen, so that no two screens give one stamp to different rows.
std::atomic<uint64_t> lastStamp{0};

} // namespace

ConsoleScreen::ConsoleScreen() { cells_.fill(ScreenCell{' ', kDefaultAttribute}); }

// One stamp a write: nobody reads the screen in the middle of one.
void ConsoleScreen::takeStamp() { stamp_ = lastStamp.fetch_add(1, std::memory_order_relaxed) + 1; }

void ConsoleScreen::touchRows(int fromIndex, int toIndex) {
  std::fill(rowStamps_.begin() + fromIndex / kColumns, rowStamps_.begin() + toIndex / kColumns + 1,
            stamp_);
}

void ConsoleScreen::write(std::string_view bytes) {
  takeStamp();
  for (char b : bytes) {
    feed(static_cast<uint8_t>(b));
  }
}

void ConsoleScreen::writePlain(std::string_view bytes) {
  takeStamp();
  for (char b : bytes) {
    auto byte = static_cast<uint8_t>(b);
    if (!executeControl(byte, false)) {
      put(byte, true);
    }
  }
}

const ScreenCell& ConsoleScreen::cell(int row, int column) const {
  row = std::clamp(row, 1, kRows);
  column = std::clamp(column, 1, kColumns);
  return cells_[(row - 1) * kColumns + (column - 1)];
}

std::string ConsoleScreen::rowText(int row) const {
  std::string text;
  for (int column = 1; column <= kColumns; ++column) {
    text += static_cast<char>(cell(row, column).character);
  }
  return text;
}

uint8_t ConsoleScreen::attribute() const {
  uint8_t foreground = foreground_;
  uint8_t background = background_;
  if (reverse_) {
    std::swap(foreground, background);
  }
  bool bright = bright_;
  if (concealed_) {
    foreground = background;
    bright = false;
  }
  return static_cast<uint8_t>((blink_ ? 0x80 : 0) | (background << 4) | (bright ? 0x08 : 0) |
                              foreground);
}

void ConsoleScreen::feed(uint8_t byte) {
  switch (state_) {
  case State::Ground:
    ground(byte);
    break;
  case State::Escape:
    escape(byte);
    break;
  case State::EscapeIntermediate:
    escapeIntermediate(byte);
    break;
  case State::Csi:
    csi(byte);
    break;
  case State::CsiQuote:
    csiQuote(byte);
    break;
  case State::ControlString:
    controlString(byte);
    break;
  case State::ControlStringEscape:
    controlStringEscape(byte);
    break;
  }
}

// The controls both the teletype and the ANSI driver act on; TAB only in ANSI.
bool ConsoleScreen::executeControl(uint8_t byte, bool ansi) {
  switch (byte) {
  case kBel:
    ++bells_;
    return true;
  case kBs:
    column_ = std::max(1, column_ - 1);
    return true;
  case kTab:
    if (!ansi) {
      return false;
    }
    column_ = std::min(kColumns, ((column_ - 1) / kTabWidth + 1) * kTabWidth + 1);
    return true;
  case kLf:
    lineFeed();
    return true;
  case kCr:
    column_ = 1;
    return true;
  default:
    return false;
  }
}

void ConsoleScreen::ground(uint8_t byte) {
  if (byte == kEsc) {
    startSequence(State::Escape);
  } else if (!executeControl(byte, true)) {
    put(byte, false);
  }
}

void ConsoleScreen::startSequence(State state) {
  state_ = state;
  if (state == State::Escape) {
    sequenceLength_ = 0;
    params_.fill(0);
    paramCount_ = 0;
    unsupported_ = false;
  }
}

// Shared by every state inside a sequence: ESC starts a new one, CAN and SUB
// cancel (ECMA-48 8.3.8, 8.3.148), and an over-long sequence is given up.
bool ConsoleScreen::abandonsSequence(uint8_t byte) {
  if (byte == kEsc) {
    startSequence(State::Escape);
    return true;
  }
  int limit = (state_ == State::ControlString || state_ == State::ControlStringEscape)
                  ? kMaxControlStringLength
                  : kMaxSequenceLength;
  if (byte == kCan || byte == kSub || ++sequenceLength_ > limit) {
    state_ = State::Ground;
    return true;
  }
  return false;
}

void ConsoleScreen::escape(uint8_t byte) {
  if (abandonsSequence(byte)) {
    return;
  }
  switch (byte) {
  case '[':
    state_ = State::Csi;
    paramCount_ = 1;
    return;
  case ']': // OSC
  case 'P': // DCS
  case 'X': // SOS
  case '^': // PM
  case '_': // APC
    state_ = State::ControlString;
    return;
  default:
    break;
  }
  if (isIntermediate(byte)) {
    state_ = State::EscapeIntermediate;
  } else if (isC0(byte)) {
    // A lone ESC before a control (the door's echoed ESC key before its closing line
    // end): the ESC is dropped and the control done, so the lines that follow show.
    state_ = State::Ground;
    executeControl(byte, true);
  } else {
    state_ = State::Ground; // ESC and one character: nothing the driver knows
  }
}

void ConsoleScreen::escapeIntermediate(uint8_t byte) {
  if (abandonsSequence(byte) || isC0(byte) || isIntermediate(byte)) {
    return;
  }
  state_ = State::Ground;
}

void ConsoleScreen::csi(uint8_t byte) {
  if (abandonsSequence(byte) || isC0(byte)) {
    return;
  }
  if (byte >= '0' && byte <= '9') {
    int& value = params_[paramCount_ - 1];
    value = std::min(kMaxParamValue, value * 10 + (byte - '0'));
  } else if (byte == ';') {
    if (paramCount_ < kMaxParams) {
      ++paramCount_;
    }
  } else if (byte == '"') {
    state_ = State::CsiQuote; // ANSI.SYS key reassignment text, up to the next quote
  } else if (byte == ':' || isPrivateMarker(byte) || isIntermediate(byte)) {
    unsupported_ = true;
  } else if (isFinal(byte)) {
    state_ = State::Ground;
    if (!unsupported_) {
      dispatchCsi(byte);
    }
  } else {
    state_ = State::Ground;
  }
}

void ConsoleScreen::csiQuote(uint8_t byte) {
  if (abandonsSequence(byte)) {
    return;
  }
  if (byte == '"') {
    state_ = State::Csi;
  }
}

void ConsoleScreen::controlString(uint8_t byte) {
  if (byte == kEsc) {
    state_ = State::ControlStringEscape;
    return;
  }
  if (abandonsSequence(byte)) {
    return;
  }
  if (byte == kBel) {
    state_ = State::Ground; // xterm ends OSC with BEL as well as ST
  }
}

void ConsoleScreen::controlStringEscape(uint8_t byte) {
  if (byte == '\\') {
    state_ = State::Ground; // ST
    return;
  }
  startSequence(State::Escape);
  escape(byte);
}

int ConsoleScreen::param(int index) const { return index < paramCount_ ? params_[index] : 0; }

int ConsoleScreen::countParam() const { return std::max(1, param(0)); }

void ConsoleScreen::dispatchCsi(uint8_t final) {
  switch (final) {
  case 'H': // CUP - ECMA-48 8.3.21
  case 'f': // HVP - ECMA-48 8.3.63
    moveCursor(std::max(1, param(0)), std::max(1, param(1)));
    break;
  case 'A': // CUU
    moveCursor(row_ - countParam(), column_);
    break;
  case 'B': // CUD
    moveCursor(row_ + countParam(), column_);
    break;
  case 'C': // CUF
    moveCursor(row_, column_ + countParam());
    break;
  case 'D': // CUB
    moveCursor(row_, column_ - countParam());
    break;
  case 'J': // ED
    eraseInDisplay(param(0));
    break;
  case 'K': // EL
    eraseInLine(param(0));
    break;
  case 's':
    savedRow_ = row_;
    savedColumn_ = column_;
    break;
  case 'u':
    moveCursor(savedRow_, savedColumn_);
    break;
  case 'm': // SGR
    selectGraphicRendition();
    break;
  default:
    break; // device status reports, key reassignment, modes: nothing on this screen
  }
}

void ConsoleScreen::moveCursor(int row, int column) {
  row_ = std::clamp(row, 1, kRows);
  column_ = std::clamp(column, 1, kColumns);
}

void ConsoleScreen::eraseInDisplay(int mode) {
  int cursor = (row_ - 1) * kColumns + (column_ - 1);
  int last = kRows * kColumns - 1;
  if (mode == 0) {
    erase(cursor, last);
  } else if (mode == 1) {
    erase(0, cursor);
  } else if (mode == 2) {
    erase(0, last);
    moveCursor(1, 1); // ANSI.SYS homes the cursor after clearing
  }
}

void ConsoleScreen::eraseInLine(int mode) {
  int lineStart = (row_ - 1) * kColumns;
  int cursor = lineStart + (column_ - 1);
  int lineEnd = lineStart + kColumns - 1;
  if (mode == 0) {
    erase(cursor, lineEnd);
  } else if (mode == 1) {
    erase(lineStart, cursor);
  } else if (mode == 2) {
    erase(lineStart, lineEnd);
  }
}

void ConsoleScreen::erase(int fromIndex, int toIndex) {
  std::fill(cells_.begin() + fromIndex, cells_.begin() + toIndex + 1, ScreenCell{' ', attribute()});
  touchRows(fromIndex, toIndex);
}

void ConsoleScreen::selectGraphicRendition() {
  for (int i = 0; i < paramCount_; ++i) {
    int value = params_[i];
    if (value == 0) {
      foreground_ = 7;
      background_ = 0;
      bright_ = blink_ = reverse_ = concealed_ = false;
    } else if (value == 1) {
      bright_ = true;
    } else if (value == 5) {
      blink_ = true;
    } else if (value == 7) {
      reverse_ = true;
    } else if (value == 8) {
      concealed_ = true;
    } else if (value >= 30 && value <= 37) {
      foreground_ = kAnsiToPcColor[value - 30];
    } else if (value == 39) {
      foreground_ = 7;
    } else if (value >= 40 && value <= 47) {
      background_ = kAnsiToPcColor[value - 40];
    } else if (value == 49) {
      background_ = 0;
    }
  }
}

// A PC wraps as soon as a character lands in column 80, and scrolls when that
// happens on the last row.
void ConsoleScreen::put(uint8_t byte, bool keepAttribute) {
  ScreenCell& target = cells_[(row_ - 1) * kColumns + (column_ - 1)];
  target.character = byte;
  if (!keepAttribute) {
    target.attribute = attribute();
  }
  rowStamps_[row_ - 1] = stamp_;
  if (++column_ > kColumns) {
    column_ = 1;
    lineFeed();
  }
}

void ConsoleScreen::lineFeed() {
  if (row_ < kRows) {
    ++row_;
  } else {
    scrollUp();
  }
}

void ConsoleScreen::scrollUp() {
  std::copy(cells_.begin() + kColumns, cells_.end(), cells_.begin());
  std::fill(cells_.end() - kColumns, cells_.end(), ScreenCell{' ', attribute()});
  rowStamps_.fill(stamp_);
}

} // namespace lnx
