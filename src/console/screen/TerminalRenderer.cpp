/*
 * Draws a ConsoleScreen on a terminal by sending little more than what changed since the last
 * frame. Row stamps pick out the rows to look at, a cell compare finds the cells in them, and
 * moves and colors are sent only where the tracked cursor and attribute differ. That record counts
 * only while valid_ is set: a new size, a stalled write or finish() clears it, and the next full
 * frame wipes the terminal and draws every visible row. Any other write error sets broken_, after
 * which rendering and finishing send nothing.
 */
#include "console/screen/TerminalRenderer.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <type_traits>

#include "console/screen/FrameBytes.h"
#include "linux/text/Cp437.h"
#include "linux/text/Utf8.h"

namespace lnx {
namespace {

static_assert(std::has_unique_object_representations_v<ScreenCell>, "cells are compared as bytes");

// The rendition is reset first, since many terminals erase with the current background color.
constexpr const char* kResetAndClear = "\x1b[0m\x1b[H\x1b[2J";
constexpr const char* kResetRendition = "\x1b[0m";
constexpr int kWriteWaitMs = 100;

// PC color numbers to ECMA-48 SGR color numbers (the same swap both ways).
constexpr std::array<int, 8> kPcToAnsiColor = {0, 4, 2, 6, 1, 5, 3, 7};

void putCursorPosition(FrameBytes& out, int row, int column) {
  out.put("\x1b[");
  out.putNumber(row);
  out.put(';');
  out.putNumber(column);
  out.put('H');
}

// Bright foreground as the aixterm colors 90-97: unlike bold, every common
// terminal shows them bright.
void putRendition(FrameBytes& out, uint8_t attribute) {
  int foreground = kPcToAnsiColor[attribute & 0x07];
  int background = kPcToAnsiColor[(attribute >> 4) & 0x07];
  bool bright = (attribute & 0x08) != 0;
  bool blink = (attribute & 0x80) != 0;
  // The leading 0 turns off a blink left by an earlier cell. Attribute 0x1E has foreground 6,
  // bright, on background 1: that becomes 93 and 44, sent as ESC "[0;93;44m".
  out.put("\x1b[0;");
  out.putNumber((bright ? 90 : 30) + foreground);
  out.put(';');
  out.putNumber(40 + background);
  out.put(blink ? ";5m" : "m");
}

// Every CP437 byte's glyph in UTF-8, made once.
struct GlyphBytes {
  char bytes[4];
  uint8_t size;
};

const std::array<GlyphBytes, 256>& glyphBytes() {
  static const std::array<GlyphBytes, 256> table = [] {
    std::array<GlyphBytes, 256> glyphs{};
    for (int byte = 0; byte < 256; ++byte) {
      std::string utf8;
      appendUtf8(utf8, cp437Glyph(static_cast<uint8_t>(byte)));
      // The copy has no check of its own: a glyph has to fit the 4 bytes, the most UTF-8 takes for
      // one code point.
      std::memcpy(glyphs[byte].bytes, utf8.data(), utf8.size());
      glyphs[byte].size = static_cast<uint8_t>(utf8.size());
    }
    return glyphs;
  }();
  return table;
}

void putGlyph(FrameBytes& out, uint8_t character) {
  const GlyphBytes& glyph = glyphBytes()[character];
  out.put(std::string_view(glyph.bytes, glyph.size));
}

bool isBlank(const ScreenCell& cell) {
  // Foreground, bright and blink don't show without a glyph, so they are ignored; a space on a
  // colored background does show and is not blank.
  bool blankCharacter = cell.character == ' ' || cell.character == 0 || cell.character == 0xFF;
  return blankCharacter && (cell.attribute & 0x70) == 0;
}

// The first cell at or after index from whose bytes differ, kColumns when none: the
// cells are compared four at a time as 64-bit words, and the first differing byte of a
// word found from its lowest differing bit.
int firstDifferentCell(const ScreenCell* drawn, const ScreenCell* cells, int from) {
  constexpr int kPerWord = static_cast<int>(sizeof(uint64_t) / sizeof(ScreenCell));
  static_assert(ConsoleScreen::kColumns % kPerWord == 0, "a row is whole words");
  int column = from;
  // Single cells up to the next word boundary: from 5 this looks at 5, 6 and 7, and the words
  // start at 8. They then end exactly at column 80 and never read past the row.
  for (; column < ConsoleScreen::kColumns && column % kPerWord != 0; ++column) {
    if (drawn[column] != cells[column])
      return column;
  }
  for (; column < ConsoleScreen::kColumns; column += kPerWord) {
    uint64_t was = 0;
    uint64_t now = 0;
    std::memcpy(&was, drawn + column, sizeof was);
    std::memcpy(&now, cells + column, sizeof now);
    if (was != now) {
      // The byte first in memory is the word's lowest on a little-endian machine and its highest
      // on a big-endian one, hence the two counts. Bit 37 lies in the third 16-bit cell: 37 / 16 =
      // 2.
      const int bit = std::endian::native == std::endian::little ? std::countr_zero(was ^ now)
                                                                 : std::countl_zero(was ^ now);
      return column + bit / (8 * static_cast<int>(sizeof(ScreenCell)));
    }
  }
  return ConsoleScreen::kColumns;
}

} // namespace

TerminalRenderer::TerminalRenderer(int fd) : fd_(fd) {}

void TerminalRenderer::setStatusLine(const std::string& text) {
  constexpr auto kColumns = static_cast<std::size_t>(ConsoleScreen::kColumns);
  // Most frames show the same status line as the last: nothing to copy.
  if (text.size() == kColumns && text == status_)
    return;
  // Cut or padded to the full width, so that a shorter text covers the end of a longer one. An
  // empty text becomes 80 spaces and is still drawn.
  status_.assign(text, 0, std::min(text.size(), kColumns));
  status_.resize(kColumns, ' ');
}

std::optional<TerminalSize> TerminalRenderer::querySize(int fd) {
  winsize size{};
  // A terminal that doesn't know its size may report zeros; that counts as unknown, and drawFrame
  // then draws all 25 rows but no status line.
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
  // Cleared only now, because finishing() reads it to know what is on the terminal.
  valid_ = false;
}

// Updates the record of what is drawn just as render() does, so the caller has to send the bytes
// in order, or later frames will build on a picture the terminal doesn't have.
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
    // -1 equals no attribute, so the first cell drawn sends its colors.
    terminalAttribute_ = -1;
    statusShown_ = false;
  }
  // After one key one row is new: the stamps are compared four rows at a time.
  const std::array<uint64_t, ConsoleScreen::kRows>& stamps = screen.rowStamps();
  constexpr int kStampRun = 4;
  for (int row = 1; row <= visibleRows_;) {
    // With only row 13 new, the runs at 1, 5 and 9 are skipped, row 13 is drawn alone, and the
    // runs at 14, 18 and 22 finish the screen.
    if (valid_ && row + kStampRun - 1 <= visibleRows_ &&
        std::memcmp(&drawnStamps_[row - 1], &stamps[row - 1], kStampRun * sizeof(uint64_t)) == 0) {
      row += kStampRun;
      continue;
    }
    if (!valid_ || drawnStamps_[row - 1] != stamps[row - 1]) {
      drawRow(out, screen.rowCells(row), row);
      drawnStamps_[row - 1] = stamps[row - 1];
    }
    ++row;
  }
  // Set after the loop, not before: while it is false, drawRow sends every cell instead of
  // trusting drawnCells_, which no longer matches the wiped terminal.
  valid_ = true;
  if (size && size->rows >= kStatusRow && !status_.empty() &&
      (!statusShown_ || drawnStatus_ != status_)) {
    drawStatusLine(out);
  }
  FrameBytes cursor;
  // Goes last, since drawing moved the cursor. On a terminal with fewer rows than the screen it is
  // held on the lowest visible one.
  placeCursor(cursor, std::min(screen.cursorRow(), visibleRows_), screen.cursorColumn());
  cursor.appendTo(out);
}

std::string TerminalRenderer::tooSmallFrame(TerminalSize size) {
  // This size has been reported already, so the message isn't sent again with each frame.
  if (tooSmall_ && lastSize_ == size) {
    return {};
  }
  tooSmall_ = true;
  valid_ = false;
  lastSize_ = size;
  std::string message = "Terminal too small: the console needs " + std::to_string(kMinColumns) +
                        "x" + std::to_string(kMinRows) + ", this one is " +
                        std::to_string(size.columns) + "x" + std::to_string(size.rows) + ".";
  // One column short of the width, so that the message doesn't reach the last column and wrap.
  message.resize(std::min<size_t>(message.size(), static_cast<size_t>(size.columns - 1)));
  terminalRow_ = terminalColumn_ = 0;
  terminalAttribute_ = -1;
  return kResetAndClear + message;
}

void TerminalRenderer::drawRow(std::string& out, const ScreenCell* cells, int row) {
  const ScreenCell* drawn = &drawnCells_[(row - 1) * ConsoleScreen::kColumns];
  // drawCell records the cell it draws, and the search goes on from the column after it.
  for (int column = valid_ ? firstDifferentCell(drawn, cells, 0) : 0;
       column < ConsoleScreen::kColumns;
       column = valid_ ? firstDifferentCell(drawn, cells, column + 1) : column + 1)
    drawCell(out, row, column + 1, cells[column]);
}

void TerminalRenderer::drawCell(std::string& out, int row, int column, const ScreenCell& cell) {
  ScreenCell& drawn = drawnCells_[(row - 1) * ConsoleScreen::kColumns + (column - 1)];
  FrameBytes bytes;
  placeCursor(bytes, row, column);
  if (terminalAttribute_ != cell.attribute) {
    putRendition(bytes, cell.attribute);
    terminalAttribute_ = cell.attribute;
  }
  putGlyph(bytes, cell.character);
  bytes.appendTo(out);
  drawn = cell;
  // After the last column the terminal waits to wrap: its cursor is not known.
  ++terminalColumn_;
  if (column == ConsoleScreen::kColumns) {
    // Zero matches no real position, so the next placeCursor has to send a move.
    terminalRow_ = terminalColumn_ = 0;
  }
}

void TerminalRenderer::drawStatusLine(std::string& out) {
  FrameBytes start;
  placeCursor(start, kStatusRow, 1);
  putRendition(start, kStatusAttribute);
  start.appendTo(out);
  terminalAttribute_ = kStatusAttribute;
  // Each byte is one CP437 glyph, so the 80 bytes fill the row. They go straight to out because
  // they would overflow the 64 bytes of a FrameBytes.
  for (char byte : status_) {
    const GlyphBytes& glyph = glyphBytes()[static_cast<uint8_t>(byte)];
    out.append(glyph.bytes, glyph.size);
  }
  terminalRow_ = terminalColumn_ = 0;
  drawnStatus_ = status_;
  statusShown_ = true;
}

void TerminalRenderer::placeCursor(FrameBytes& out, int row, int column) {
  // A glyph moves the cursor on by itself: after column 5 is drawn, column 6 needs no move.
  if (terminalRow_ != row || terminalColumn_ != column) {
    putCursorPosition(out, row, column);
    terminalRow_ = row;
    terminalColumn_ = column;
  }
}

std::string TerminalRenderer::finishing(const ConsoleScreen& screen) const {
  FrameBytes out;
  out.put(kResetRendition);
  if (valid_ && statusShown_) {
    putCursorPosition(out, kStatusRow, 1);
    out.put("\x1b[2K");
  }
  if (valid_) {
    // Finds the lowest row with something to see, at or below the cursor, so that what is printed
    // next doesn't cover it. With the cursor on row 3 and text down to row 10, the line end below
    // leads to row 11.
    int lastRow = std::min(screen.cursorRow(), visibleRows_);
    for (int row = lastRow + 1; row <= visibleRows_; ++row) {
      for (int column = 1; column <= ConsoleScreen::kColumns; ++column) {
        if (!isBlank(screen.cell(row, column))) {
          lastRow = row;
          break;
        }
      }
    }
    putCursorPosition(out, lastRow, 1);
  }
  out.put("\r\n");
  std::string bytes;
  out.appendTo(bytes);
  return bytes;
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
      // An error on the descriptor also makes poll return above zero; the write is then tried
      // again and reports it. A timeout or a failed poll drops the rest of the frame.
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
