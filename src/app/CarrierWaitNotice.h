// A listener says that it waits for its caller; a serial line, which waits for the
// caller's modem to raise DCD, says so too.
#pragma once
#include <iosfwd>
#include <memory>

#include "linux/port/LinuxSerial.h"

namespace lnx {

// Opens the COM port's line with `open`; a serial line without carrier then says on
// `messages` that it waits for DCD.
std::unique_ptr<LinuxLine> openNotingCarrierWait(const LineOpener& open, int port,
                                                 const ComPortSetting& setting,
                                                 std::ostream& messages);

} // namespace lnx
