#include "linux/port/CharsetProbe.h"

#include <chrono>

#include "linux/text/CursorReportReader.h"
#include "linux/port/LineWait.h"

namespace lnx {
namespace {

// DEC save and restore cursor, ECMA-48 DSR 6 (report the cursor position).
constexpr std::string_view kSaveCursor = "\x1b"
                                         "7";
constexpr std::string_view kRestoreCursor = "\x1b"
                                            "8";
constexpr std::string_view kReportCursor = "\x1b[6n";
// "é": two bytes, one character in UTF-8, two glyphs in CP437.
constexpr std::string_view kTwoBytesOneCharacter = "\xc3\xa9";
constexpr int kUtf8Advance = 1;
constexpr int kCp437Advance = 2;

using Clock = std::chrono::steady_clock;

// Waits for the line to have something, the interrupt, or the deadline; false at the
// deadline or when the line has hung up.
bool waitForLine(LinuxLine& line, int interruptFd, Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  if (left.count() <= 0) {
    return false;
  }
  return waitOnLine(line, static_cast<int>(left.count()), interruptFd);
}

// Reads the caller until two position reports have come, the deadline has passed or
// the caller has typed all that is kept.
int reportsRead(LinuxLine& line, int interruptFd, int boundMs, CursorReportReader& reader,
                CursorReportReader::Position (&reports)[2]) {
  Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(boundMs);
  int count = 0;
  while (count < 2 && reader.typedBytes() < kCharsetProbeTypeAheadBytes) {
    if (std::optional<uint8_t> byte = line.receive()) {
      if (reader.take(*byte)) {
        reports[count++] = reader.report();
      }
    } else if (!waitForLine(line, interruptFd, deadline)) {
      break;
    }
  }
  reader.endReport();
  return count;
}

LineCharset charsetShown(const CursorReportReader::Position& before,
                         const CursorReportReader::Position& after) {
  if (after.row == before.row && after.column - before.column == kUtf8Advance) {
    return LineCharset::Utf8;
  }
  return LineCharset::Cp437;
}

} // namespace

CharsetProbeResult probeCharset(LinuxLine& line, int interruptFd, int boundMs) {
  line.send(std::string(kSaveCursor) + std::string(kReportCursor) +
            std::string(kTwoBytesOneCharacter) + std::string(kReportCursor));
  line.flush();

  CursorReportReader reader;
  CursorReportReader::Position reports[2];
  CharsetProbeResult result;
  if (reportsRead(line, interruptFd, boundMs, reader, reports) == 2) {
    result.charset = charsetShown(reports[0], reports[1]);
  }
  result.typed = reader.takeTyped();

  int drawn = result.charset == LineCharset::Utf8 ? kUtf8Advance : kCp437Advance;
  line.send(std::string(kRestoreCursor) + std::string(static_cast<std::size_t>(drawn), ' ') +
            std::string(kRestoreCursor));
  line.flush();
  return result;
}

} // namespace lnx
