// The local console as a PC shows it: an 80x25 text screen of CP437 bytes and
// attributes with one cursor, fed the bytes a DOS console with an ANSI driver
// receives. No I/O: the renderer draws it, tests read it.
#pragma once
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace lnx {

struct ScreenCell {
  uint8_t character = ' ';
  uint8_t attribute = 0x07; // PC text attribute: blink, background, bright, foreground
  bool operator==(const ScreenCell&) const = default;
};

class ConsoleScreen {
 public:
  static constexpr int kColumns = 80;
  static constexpr int kRows = 25;
  static constexpr uint8_t kDefaultAttribute = 0x07; // light grey on black

  ConsoleScreen();

  // Bytes through the ANSI driver (the CONS: device). Cursor, erase and color
  // sequences act on this screen; every other escape sequence or control string
  // is read to its end and dropped.
  void write(std::string_view bytes);
  // Bytes as the BIOS teletype writes them (the plain screen): BEL, BS, LF and CR
  // act, every other byte is drawn, ESC included.
  void writePlain(std::string_view bytes);

  // Rows and columns count from 1.
  const ScreenCell& cell(int row, int column) const;
  // The kColumns cells of a row (1 to kRows).
  const ScreenCell* rowCells(int row) const { return &cells_[(row - 1) * kColumns]; }
  std::string rowText(int row) const; // the row's 80 bytes
  int cursorRow() const { return row_; }
  int cursorColumn() const { return column_; }
  uint8_t attribute() const;
  uint32_t bellCount() const { return bells_; }
  // A row's stamp: new whenever the row may have changed. Equal stamps mean equal rows, on
  // this screen or any other (stamps are unique to the process, and a copy shares its
  // original's rows), so a renderer redraws only the rows whose stamp it has not drawn.
  uint64_t rowStamp(int row) const { return rowStamps_[std::clamp(row, 1, kRows) - 1]; }
  // Every row's stamp, row 1 first.
  const std::array<uint64_t, kRows>& rowStamps() const { return rowStamps_; }

 private:
  enum class State {
    Ground,
    Escape,
    EscapeIntermediate,
    Csi,
    CsiQuote,
    ControlString,
    ControlStringEscape,
  };

  void feed(uint8_t byte);
  bool executeControl(uint8_t byte, bool ansi);
  void ground(uint8_t byte);
  void escape(uint8_t byte);
  void escapeIntermediate(uint8_t byte);
  void csi(uint8_t byte);
  void csiQuote(uint8_t byte);
  void controlString(uint8_t byte);
  void controlStringEscape(uint8_t byte);
  bool abandonsSequence(uint8_t byte);
  void startSequence(State state);
  void dispatchCsi(uint8_t final);

  void takeStamp();
  void touchRows(int fromIndex, int toIndex); // cell indexes, both inclusive
  void put(uint8_t byte, bool keepAttribute);
  void lineFeed();
  void scrollUp();
  void moveCursor(int row, int column);
  void eraseInDisplay(int mode);
  void eraseInLine(int mode);
  void erase(int fromIndex, int toIndex); // cell indexes, both inclusive
  void selectGraphicRendition();
  int param(int index) const;
  int countParam() const;

  std::array<ScreenCell, kRows * kColumns> cells_{};
  std::array<uint64_t, kRows> rowStamps_{}; // 0: blank as a new screen is
  uint64_t stamp_ = 0;                      // given to the rows this write changes
  int row_ = 1;
  int column_ = 1;
  int savedRow_ = 1;
  int savedColumn_ = 1;
  uint32_t bells_ = 0;

  // Graphic rendition: PC color numbers 0..7.
  uint8_t foreground_ = 7;
  uint8_t background_ = 0;
  bool bright_ = false;
  bool blink_ = false;
  bool reverse_ = false;
  bool concealed_ = false;

  // The escape sequence being read.
  static constexpr int kMaxParams = 16;
  State state_ = State::Ground;
  std::array<int, kMaxParams> params_{};
  int paramCount_ = 0;
  bool unsupported_ = false; // private marker, intermediate byte or sub-parameter
  int sequenceLength_ = 0;
};

} // namespace lnx
