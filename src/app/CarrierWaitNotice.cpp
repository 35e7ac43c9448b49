#include "app/CarrierWaitNotice.h"

#include <unistd.h>

#include <ostream>

#include "pc/Line.h"

namespace lnx {

std::unique_ptr<LinuxLine> openNotingCarrierWait(const LineOpener& open, int port,
                                                 const ComPortSetting& setting,
                                                 std::ostream& messages) {
  std::unique_ptr<LinuxLine> line = open(port, setting);
  if (setting.lineSetting.kind == LineKind::Serial && (line->modemStatus() & pc::kLineDcd) == 0) {
    // The sysop's terminal is raw by now: a line there ends in CR LF.
    messages << "gm_dt10: COM" << port << " waits for a caller: no carrier yet on "
             << setting.lineSetting.device << " (the modem raises DCD when it answers)"
             << (isatty(STDERR_FILENO) ? "\r\n" : "\n") << std::flush;
  }
  return line;
}

} // namespace lnx
