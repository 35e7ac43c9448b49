#include "console/screen/TerminalRenderer.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <type_traits>

#include "linux/text/Cp437.h"
#include "linux/text/Utf8.h"

namespace lnx {
namespace {

static_assert(std::has_unique_object_representations_v<ScreenCell>, "cells are compared as bytes");

constexpr const char* kResetAndClear = "\x1b[0m\x1b[H\x1b[2J";
constexpr const char* kResetRendition = "\x1b[0m";
constexpr int kWriteWaitMs = 100;

// PC color numbers to ECMA-48 SGR color numbers (the same swap both ways).
constexpr std::array<int, 8> kPcToAnsiColor = {0, 4, 2, 6, 1, 5, 3, 7};

// A small non-negative number in decimal, appended without a temporary string: a frame
// after one key is a few of these.
void appendNumber(std::string& out, int number) {
  if (number >= 0 && number < 10) {
    out += static_cast<char>('0' + number);
    return;
  }
  char digits[12];
  char* end = digits + sizeof digits;
  char* at = end;
  auto left = static_cast<unsigned>(number);
  do {
    *--at = static_cast<char>('0' + left % 10);
    left /= 10;
  } while (left != 0);
  out.append(at, static_cast<std::size_t>(end - at));
}

void appendCursorPosition(std::string& out, int row, int column) {
  out += "\x1b[";
  appendNumber(out, row);
  out += ';';
  appendNumber(out, column);
  out += 'H';
}

// Bright foreground as the aixterm colors 90-97: unlike bold, every common
// terminal shows them bright.
void appendRendition(std::string& out, uint8_t attribute) {
  int foreground = kPcToAnsiColor[attribute & 0x07];
  int background = kPcToAnsiColor[(attribute >> 4) & 0x07];
  bool bright = (attribute & 0x08) != 0;
  bool blink = (attribute & 0x80) != 0;
  out += "\x1b[0;";
  appendNumber(out, (bright ? 90 : 30) + foreground);
  out += ';';
  appendNumber(out, 40 + background);
  out += blink ? ";5m" : "m";
}

bool isBlank(const ScreenCell& cell) {
  bool blankCharacter = cell.character == ' ' || cell.character == 0 || cell.character == 0xFF;
  return blankCharacter && (cell.attribute & 0x70) == 0;
}

} // namespace

TerminalRenderer::TerminalRenderer(int fd) : fd_(fd) {}

void TerminalRenderer::setStatusLine(const std::string& text) {
  constexpr auto kColumns = static_cast<std::size_t>(ConsoleScreen::kColumns);
  // Most frames show the same status line as the last: nothing to copy.
  if (text.size() == kColumns && text == status_)
    return;
  status_.assign(text, 0, std::min(text.size(), kColumns));
  status_.resize(kColumns, ' ');
}

std::optional<TerminalSize> TerminalRenderer::querySize(int fd) {
  winsize size{};
  if (ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) {
    return std::nullopt;
  }
  return TerminalSize{size.ws_row, size.ws_col};
}

void TerminalRenderer::render(const ConsoleScreen& screen) {
  if (!broken_) {
    render(screen, querySize(fd_));
  }
}

void TerminalRenderer::render(const ConsoleScreen& screen, std::optional<TerminalSize> size) {
  if (!broken_) {
    // The frame's buffer is kept from frame to frame: drawing one allocates nothing.
    frameBuffer_.clear();
    drawFrame(frameBuffer_, screen, size);
    writeAll(frameBuffer_);
  }
}

void TerminalRenderer::finish(const ConsoleScreen& screen) {
  if (!broken_) {
    writeAll(finishing(screen));
  }
  valid_ = false;
}

std::string TerminalRenderer::frame(const ConsoleScreen& screen, std::optional<TerminalSize> size) {
  std::string out;
  drawFrame(out, screen, size);
  return out;
}

void TerminalRenderer::drawFrame(std::string& out, const ConsoleScreen& screen,
                                 std::optional<TerminalSize> size) {
  if (size && (size->rows < kMinRows || size->columns < kMinColumns)) {
    out = tooSmallFrame(*size);
    return;
  }
  if (tooSmall_ || size != lastSize_) {
    valid_ = false;
  }
  tooSmall_ = false;
  lastSize_ = size;
  visibleRows_ = size ? std::min(size->rows, ConsoleScreen::kRows) : ConsoleScreen::kRows;

  if (!valid_) {
    out = kResetAndClear;
    terminalRow_ = terminalColumn_ = 1;
    terminalAttribute_ = -1;
    statusShown_ = false;
  }
  for (int row = 1; row <= visibleRows_; ++row) {
    if (!valid_ || drawnStamps_[row - 1] != screen.rowStamp(row)) {
      drawRow(out, screen, row);
    }
  }
  valid_ = true;
  if (size && size->rows >= kStatusRow && !status_.empty() &&
      (!statusShown_ || drawnStatus_ != status_)) {
    drawStatusLine(out);
  }
  placeCursor(out, std::min(screen.cursorRow(), visibleRows_), screen.cursorColumn());
}

std::string TerminalRenderer::tooSmallFrame(TerminalSize size) {
  if (tooSmall_ && lastSize_ == size) {
    return {};
  }
  tooSmall_ = true;
  valid_ = false;
  lastSize_ = size;
  std::string message = "Terminal too small: the console needs " + std::to_string(kMinColumns) +
                        "x" + std::to_string(kMinRows) + ", this one is " +
                        std::to_string(size.columns) + "x" + std::to_string(size.rows) + ".";
  message.resize(std::min<size_t>(message.size(), static_cast<size_t>(size.columns - 1)));
  terminalRow_ = terminalColumn_ = 0;
  terminalAttribute_ = -1;
  return kResetAndClear + message;
}

void TerminalRenderer::drawRow(std::string& out, const ConsoleScreen& screen, int row) {
  const ScreenCell* cells = screen.rowCells(row);
  const ScreenCell* drawn = &drawnCells_[(row - 1) * ConsoleScreen::kColumns];
  constexpr int kRun = 8; // cells compared at once where the terminal has them all
  for (int column = 1; column <= ConsoleScreen::kColumns;) {
    if (valid_ && column + kRun - 1 <= ConsoleScreen::kColumns &&
        std::memcmp(drawn + column - 1, cells + column - 1, kRun * sizeof(ScreenCell)) == 0) {
      column += kRun;
      continue;
    }
    if (!valid_ || drawn[column - 1] != cells[column - 1]) {
      drawCell(out, row, column, cells[column - 1]);
    }
    ++column;
  }
  drawnStamps_[row - 1] = screen.rowStamp(row);
}

void TerminalRenderer::drawCell(std::string& out, int row, int column, const ScreenCell& cell) {
  ScreenCell& drawn = drawnCells_[(row - 1) * ConsoleScreen::kColumns + (column - 1)];
  placeCursor(out, row, column);
  if (terminalAttribute_ != cell.attribute) {
    appendRendition(out, cell.attribute);
    terminalAttribute_ = cell.attribute;
  }
  appendUtf8(out, cp437Glyph(cell.character));
  drawn = cell;
  // After the last column the terminal waits to wrap: its cursor is not known.
  ++terminalColumn_;
  if (column == ConsoleScreen::kColumns) {
    terminalRow_ = terminalColumn_ = 0;
  }
}

void TerminalRenderer::drawStatusLine(std::string& out) {
  placeCursor(out, kStatusRow, 1);
  appendRendition(out, kStatusAttribute);
  terminalAttribute_ = kStatusAttribute;
  for (char byte : status_)
    appendUtf8(out, cp437Glyph(static_cast<uint8_t>(byte)));
  terminalRow_ = terminalColumn_ = 0;
  drawnStatus_ = status_;
  statusShown_ = true;
}

void TerminalRenderer::placeCursor(std::string& out, int row, int column) {
  if (terminalRow_ != row || terminalColumn_ != column) {
    appendCursorPosition(out, row, column);
    terminalRow_ = row;
    terminalColumn_ = column;
  }
}

std::string TerminalRenderer::finishing(const ConsoleScreen& screen) const {
  std::string out = kResetRendition;
  if (valid_ && statusShown_) {
    appendCursorPosition(out, kStatusRow, 1);
    out += "\x1b[2K";
  }
  if (valid_) {
    int lastRow = std::min(screen.cursorRow(), visibleRows_);
    for (int row = lastRow + 1; row <= visibleRows_; ++row) {
      for (int column = 1; column <= ConsoleScreen::kColumns; ++column) {
        if (!isBlank(screen.cell(row, column))) {
          lastRow = row;
          break;
        }
      }
    }
    appendCursorPosition(out, lastRow, 1);
  }
  out += "\r\n";
  return out;
}

void TerminalRenderer::writeAll(const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd ready{fd_, POLLOUT, 0};
      if (::poll(&ready, 1, kWriteWaitMs) > 0) {
        continue;
      }
      valid_ = false; // a stalled terminal: draw everything again next time
      return;
    }
    broken_ = true;
    return;
  }
}

} // namespace lnx
