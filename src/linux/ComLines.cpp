#include "linux/ComLines.h"

#include <stdexcept>

namespace lnx {

std::unique_ptr<pc::Line> openComLine(int port, const ComPortSetting& setting) {
  throw std::runtime_error("COM" + std::to_string(port) + ": lines are not available yet (" +
                           setting.line + ")");
}

}  // namespace lnx
