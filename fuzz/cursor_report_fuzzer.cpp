// Feeds a caller's bytes to the cursor report reader, as the charset question reads them:
// every byte is either part of a report (ESC [ row ; column R, 6 to 14 bytes) or kept as
// typed, never lost or made up.
#include <cstddef>
#include <cstdint>

#include "linux/text/CursorReportReader.h"

namespace {

constexpr std::size_t kShortestReport = 6; // ESC [ 1 ; 1 R
constexpr std::size_t kLongestReport = 14; // five digits each

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  lnx::CursorReportReader reader;
  std::size_t sinceReport = 0; // bytes taken since the last report
  std::size_t typed = 0;       // of them, handed back as typed
  for (std::size_t i = 0; i < size; ++i) {
    ++sinceReport;
    bool reported = reader.take(data[i]);
    typed += reader.takeTyped().size();
    if (reported) {
      std::size_t length = sinceReport - typed;
      if (typed > sinceReport || length < kShortestReport || length > kLongestReport ||
          reader.report().row < 0 || reader.report().column < 0) {
        __builtin_trap();
      }
      sinceReport = 0;
      typed = 0;
    }
  }
  reader.endReport();
  typed += reader.takeTyped().size();
  if (typed != sinceReport) {
    __builtin_trap();
  }
  return 0;
}
