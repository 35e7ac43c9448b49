#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace lnx {

// Picks a terminal's cursor position reports (ECMA-48 8.3.14 CPR: ESC [ row ; column R)
// out of what the caller sends; every other byte is kept, in order, as typed.
class CursorReportReader {
 public:
  struct Position {
    int row = 0;
    int column = 0;
  };

  // Takes one byte; true when it completed a report (then report() holds it).
  bool take(uint8_t byte);
  const Position& report() const { return last; }
  // The bytes that were not part of a report, taken away. A report still being read
  // stays until it completes or breaks off.
  std::string takeTyped();
  // How many bytes are kept as typed; a report still being read holds at most a few
  // more.
  std::size_t typedBytes() const { return typed.size(); }
  // Gives up a report still being read: its bytes count as typed.
  void endReport();

 private:
  // A terminal's coordinates fit in this many digits; a longer number is not a report.
  static constexpr std::size_t kMaxDigits = 5;
  bool extends(uint8_t byte) const;

  std::string pending; // from ESC on, while it may still be a report
  std::string typed;
  Position last;
};

} // namespace lnx
