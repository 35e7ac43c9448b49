#pragma once
#include <string>
#include <string_view>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace scenario {

// What a terminal shows after a stream of CP437 screen bytes: libvterm renders them (ANSI
// cursor, erase and SGR sequences; autowrap at the right margin), and the screen is read
// back as text and colors, one string per row. Bytes other than the controls a DOS console
// acts on show as their PC glyphs (NUL as a blank).
class VtScreen {
 public:
  static constexpr int kColumns = 80;
  static constexpr int kRows = 25; // a PC text screen; the door uses rows 1 to 24

  VtScreen();
  ~VtScreen();
  VtScreen(const VtScreen&) = delete;
  VtScreen& operator=(const VtScreen&) = delete;

  void feed(std::string_view cp437Bytes);
  // A stream already meant for a UTF-8 terminal, as the sysop's console writes it.
  void feedUtf8(std::string_view utf8Bytes);

  // Columns first to last of a row as UTF-8, trailing blanks cut off.
  std::string text(int row, int firstColumn = 1, int lastColumn = kColumns) const;
  // Rows 1 to 24.
  std::vector<std::string> picture() const;
  // One letter per column from first to last, foreground: k r g y b m c w for the eight
  // ANSI colors, upper case when bright. SGR's default foreground counts as white.
  std::string foregrounds(int row, int firstColumn = 1, int lastColumn = kColumns) const;
  // Likewise for the background (never bright); the default background counts as black.
  std::string backgrounds(int row, int firstColumn = 1, int lastColumn = kColumns) const;
  // The cursor, counted from 1.
  int cursorRow() const;
  int cursorColumn() const;

 private:
  VTerm* vt_;
  VTermScreen* screen_;
};

} // namespace scenario
