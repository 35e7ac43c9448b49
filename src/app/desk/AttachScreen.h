// The door's screen as a client of its console sees it: the terminal bytes the door's
// renderer sends (cursor placing, erasing, colors as SGR, UTF-8 glyphs) read back into
// 80x25 cells of a glyph and a PC attribute, for the desk's page to draw as `gm_dt10
// attach` would. Sequences the renderer does not send are read to their end and dropped.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "linux/text/Utf8.h"

namespace lnx::desk {

struct GlyphCell {
  char32_t glyph = U' ';
  uint8_t attribute = 0x07;
  bool operator==(const GlyphCell&) const = default;
};

class AttachScreen {
 public:
  static constexpr int kColumns = 80;
  static constexpr int kRows = 25;

  void feed(std::string_view bytes);

  // Rows and columns count from 1.
  const GlyphCell& cell(int row, int column) const {
    return cells_[static_cast<std::size_t>((row - 1) * kColumns + column - 1)];
  }
  int cursorRow() const { return row_; }
  int cursorColumn() const { return column_; }

 private:
  enum class State { Ground, Escape, Csi };
  void put(char32_t glyph);
  void csi(char final);
  void rendition();
  void eraseLine(int mode);
  void eraseDisplay(int mode);
  int param(std::size_t index, int fallback) const;

  std::array<GlyphCell, kRows * kColumns> cells_{};
  int row_ = 1;
  int column_ = 1;
  bool pendingWrap_ = false;
  uint8_t attribute_ = 0x07;
  State state_ = State::Ground;
  std::vector<int> params_;
  bool privateMarker_ = false;
  Utf8Decoder utf8_;
};

} // namespace lnx::desk
