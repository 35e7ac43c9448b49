// Opens the Linux line a COM port's setting names.
#pragma once
#include <memory>

#include "linux/port/ComPortSetting.h"
#include "linux/line/LinuxLine.h"

namespace lnx {

std::unique_ptr<LinuxLine> openComLine(int port, const ComPortSetting& setting);

} // namespace lnx
