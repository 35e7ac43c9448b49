/*
 * Sorts a byte stream into cursor reports and typed bytes with a small incremental matcher. From
 * an ESC on, take gathers bytes in pending for as long as extends accepts them; a final R turns
 * them into a position, and a mismatch moves them to typed in their original order.
 */
#include "linux/text/CursorReportReader.h"

namespace lnx {
namespace {

constexpr uint8_t kEsc = 0x1B;
constexpr char kCsiIntroducer = '[';
constexpr char kSeparator = ';';
constexpr char kReportFinal = 'R';

bool isDigit(uint8_t byte) { return byte >= '0' && byte <= '9'; }

int numberAt(const std::string& text, std::size_t from, std::size_t to) {
  int value = 0;
  for (std::size_t i = from; i < to; ++i) {
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

} // namespace

bool CursorReportReader::take(uint8_t byte) {
  if (pending.empty()) {
    if (byte == kEsc) {
      pending += static_cast<char>(byte);
    } else {
      typed += static_cast<char>(byte);
    }
    return false;
  }
  if (!extends(byte)) {
    // Not a report after all (an arrow key, say): its bytes are typed, and this byte
    // starts afresh.
    endReport();
    // Recurses once at most, since endReport has emptied pending. After ESC ESC the first is typed
    // and the second may open a report.
    return take(byte);
  }
  if (byte != kReportFinal) {
    pending += static_cast<char>(byte);
    return false;
  }
  std::size_t separator = pending.find(kSeparator);
  // Index 2 skips ESC and the bracket. For ESC [ 24 ; 80 R the separator is at 4, so the row is
  // read from 2 to 4 and the column from 5 to 7.
  last.row = numberAt(pending, 2, separator);
  last.column = numberAt(pending, separator + 1, pending.size());
  pending.clear();
  return true;
}

// Whether byte can follow pending in ESC [ digits ; digits R.
bool CursorReportReader::extends(uint8_t byte) const {
  if (pending.size() == 1) {
    return byte == kCsiIntroducer;
  }
  std::size_t separator = pending.find(kSeparator);
  bool inRow = separator == std::string::npos;
  std::size_t digits = inRow ? pending.size() - 2 : pending.size() - separator - 1;
  if (isDigit(byte)) {
    // This limit also keeps numberAt at 99999 or below, well within an int.
    return digits < kMaxDigits;
  }
  if (byte == kSeparator) {
    return inRow && digits > 0;
  }
  return byte == kReportFinal && !inRow && digits > 0;
}

std::string CursorReportReader::takeTyped() {
  std::string out;
  out.swap(typed);
  return out;
}

void CursorReportReader::endReport() {
  typed += pending;
  pending.clear();
}

} // namespace lnx
