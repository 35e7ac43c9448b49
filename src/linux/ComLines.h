// Opens the Linux line a COM port's setting names.
#pragma once
#include <memory>

#include "linux/MachineSettings.h"
#include "pc/Line.h"

namespace lnx {

std::unique_ptr<pc::Line> openComLine(int port, const ComPortSetting& setting);

} // namespace lnx
