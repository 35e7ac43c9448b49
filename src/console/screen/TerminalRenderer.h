// Draws the console screen on the sysop's real terminal (UTF-8, ECMA-48): only
// the cells that changed since the last frame, in one write per frame, at the
// top left and without an alternate screen, so the picture stays when the door ends.
// Only the rows whose stamp (ConsoleScreen::rowStamp) is new since the last frame are
// looked at, so a frame after one key costs a row's worth, not the screen's.
// A terminal with a 26th row also shows the sysop's status line there.
#pragma once
#include <array>
#include <optional>
#include <string>

#include "console/screen/ConsoleScreen.h"

namespace lnx {

class FrameBytes; // console/screen/FrameBytes.h

struct TerminalSize {
  int rows = 0;
  int columns = 0;
  bool operator==(const TerminalSize&) const = default;
};

class TerminalRenderer {
 public:
  static constexpr int kMinRows = 24; // the door's screen; row 25 shows when there is room
  static constexpr int kMinColumns = 80;

  static constexpr int kStatusRow = ConsoleScreen::kRows + 1;
  static constexpr uint8_t kStatusAttribute = 0x70; // black on light grey

  explicit TerminalRenderer(int fd);

  // The status line (CP437 bytes, cut or padded to 80 columns), drawn on row 26 by the
  // next frame when the terminal has that row.
  void setStatusLine(const std::string& text);

  // Draws one frame; the size is asked of the terminal each time, so a resize is
  // seen at the next frame. Nothing is written when nothing changed.
  void render(const ConsoleScreen& screen);
  // Likewise at a size the caller knows (nothing: it fits).
  void render(const ConsoleScreen& screen, std::optional<TerminalSize> size);
  // Leaves the terminal for the shell: colors reset and the cursor on a fresh line
  // below what the screen shows.
  void finish(const ConsoleScreen& screen);

  // The bytes of the next frame for a terminal of the given size (nothing when
  // the size is unknown, as on a pipe, means it fits), taken as drawn.
  std::string frame(const ConsoleScreen& screen, std::optional<TerminalSize> size);
  std::string finishing(const ConsoleScreen& screen) const;

  static std::optional<TerminalSize> querySize(int fd);

 private:
  void drawFrame(std::string& out, const ConsoleScreen& screen, std::optional<TerminalSize> size);
  std::string tooSmallFrame(TerminalSize size);
  void drawRow(std::string& out, const ScreenCell* cells, int row);
  void drawCell(std::string& out, int row, int column, const ScreenCell& cell);
  void drawStatusLine(std::string& out);
  void placeCursor(FrameBytes& out, int row, int column);
  void writeAll(const std::string& bytes);

  int fd_;
  std::string frameBuffer_;
  bool broken_ = false; // a write failed for good: the terminal is gone
  bool valid_ = false;  // drawnCells_ is what the terminal shows
  bool tooSmall_ = false;
  std::optional<TerminalSize> lastSize_;
  int visibleRows_ = ConsoleScreen::kRows;
  std::array<ScreenCell, ConsoleScreen::kRows * ConsoleScreen::kColumns> drawnCells_{};
  std::array<uint64_t, ConsoleScreen::kRows> drawnStamps_{}; // while valid_
  int terminalRow_ = 0; // where the terminal's cursor is; 0 = not known
  int terminalColumn_ = 0;
  int terminalAttribute_ = -1; // the attribute in force; -1 = not known
  std::string status_;
  std::string drawnStatus_;
  bool statusShown_ = false; // row 26 shows drawnStatus_
};

} // namespace lnx
