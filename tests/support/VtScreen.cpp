/*
 * Feeds bytes to a libvterm terminal and reads its cells back as text, color letters and a cursor
 * position. CP437 input is turned into UTF-8 first, so both feed methods end in the same parser
 * and continue from the same cursor and colors. Rows and columns count from 1 in the interface and
 * from 0 in libvterm, so each read converts between them.
 */
#include "support/VtScreen.h"

#include <vterm.h>

#include "linux/text/Cp437.h"
#include "linux/text/Utf8.h"

namespace scenario {

namespace {

// The position is the ANSI color number: 0 is k, 1 is r, 4 is b, 7 is w.
constexpr char kColorLetters[] = "krgybmcw";
constexpr int kDefaultForeground = 7;
constexpr int kDefaultBackground = 0;

char letterFor(const VTermColor& color, bool isForeground, bool bright) {
  int index = isForeground ? kDefaultForeground : kDefaultBackground;
  // The preset index stays unless the cell holds an indexed color that isn't marked as the
  // default.
  if (VTERM_COLOR_IS_INDEXED(&color) &&
      !(isForeground ? VTERM_COLOR_IS_DEFAULT_FG(&color) : VTERM_COLOR_IS_DEFAULT_BG(&color)))
    index = color.indexed.idx;
  // Indexes 8 to 15 are the bright half: 12 becomes 4 and bright, which gives 'B'. From 16 on the
  // index is still 8 or more after this, and the result is '?'.
  if (index >= 8) {
    index -= 8;
    bright = true;
  }
  if (index < 0 || index >= 8)
    return '?';
  const char letter = kColorLetters[index];
  return bright ? static_cast<char>(letter - 'a' + 'A') : letter;
}

} // namespace

VtScreen::VtScreen() : vt_(vterm_new(kRows, kColumns)) {
  vterm_set_utf8(vt_, 1);
  screen_ = vterm_obtain_screen(vt_);
  // libvterm needs this reset before the screen is first used.
  vterm_screen_reset(screen_, 1);
}

VtScreen::~VtScreen() { vterm_free(vt_); }

void VtScreen::feed(std::string_view cp437Bytes) {
  const std::string utf8 = lnx::cp437ToTerminalUtf8(cp437Bytes);
  vterm_input_write(vt_, utf8.data(), utf8.size());
}

void VtScreen::feedUtf8(std::string_view utf8Bytes) {
  vterm_input_write(vt_, utf8Bytes.data(), utf8Bytes.size());
}

std::string VtScreen::text(int row, int firstColumn, int lastColumn) const {
  std::string line;
  size_t lastNonBlank = 0;
  for (int column = firstColumn; column <= lastColumn; ++column) {
    VTermScreenCell cell;
    vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
    // A cell nothing was written to holds 0 and reads as a blank.
    const char32_t glyph = cell.chars[0] == 0 ? U' ' : cell.chars[0];
    lnx::appendUtf8(line, glyph);
    if (glyph != U' ')
      lastNonBlank = line.size();
  }
  // lastNonBlank counts bytes, not columns, and was taken right after a whole glyph, so the cut
  // can't split a UTF-8 sequence.
  line.resize(lastNonBlank);
  return line;
}

std::vector<std::string> VtScreen::picture() const {
  std::vector<std::string> rows;
  for (int row = 1; row <= 24; ++row)
    rows.push_back(text(row));
  return rows;
}

std::string VtScreen::foregrounds(int row, int firstColumn, int lastColumn) const {
  std::string letters;
  for (int column = firstColumn; column <= lastColumn; ++column) {
    VTermScreenCell cell;
    vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
    // Bold counts as bright, so bold red gives 'R' just as color 9 does.
    letters += letterFor(cell.fg, true, cell.attrs.bold != 0);
  }
  return letters;
}

std::string VtScreen::backgrounds(int row, int firstColumn, int lastColumn) const {
  std::string letters;
  for (int column = firstColumn; column <= lastColumn; ++column) {
    VTermScreenCell cell;
    vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
    letters += letterFor(cell.bg, false, false);
  }
  return letters;
}

int VtScreen::cursorRow() const {
  VTermPos position;
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &position);
  return position.row + 1;
}

int VtScreen::cursorColumn() const {
  VTermPos position;
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &position);
  return position.col + 1;
}

} // namespace scenario
