#include "linux/line/IoctlModemControl.h"

#include <cerrno>
#include <sys/ioctl.h>

#include "pc/Line.h"

namespace lnx {
namespace {

constexpr uint8_t kLocalConnection = pc::kLineCts | pc::kLineDsr | pc::kLineDcd;
constexpr uint8_t kCallLost = pc::kLineCts;

bool hasNoModemLines(int error) { return error == ENOTTY || error == EINVAL; }

} // namespace

int IoctlModemControl::systemIoctl(int fd, unsigned long request, int* bits) {
  return ioctl(fd, request, bits);
}

uint8_t IoctlModemControl::status() {
  int bits = 0;
  if (modemIoctl(fd, TIOCMGET, &bits) != 0) {
    return hasNoModemLines(errno) ? kLocalConnection : kCallLost;
  }
  uint8_t lines = 0;
  lines |= (bits & TIOCM_CTS) ? pc::kLineCts : 0;
  lines |= (bits & TIOCM_DSR) ? pc::kLineDsr : 0;
  lines |= (bits & TIOCM_RNG) ? pc::kLineRi : 0;
  lines |= (bits & TIOCM_CAR) ? pc::kLineDcd : 0;
  return lines;
}

void IoctlModemControl::setControl(uint8_t lines) {
  int raise = 0;
  int lower = 0;
  ((lines & pc::kLineDtr) ? raise : lower) |= TIOCM_DTR;
  ((lines & pc::kLineRts) ? raise : lower) |= TIOCM_RTS;
  // Failures mean the device has no such lines, or has lost them with its call; there
  // is nothing to drive then.
  if (raise != 0) {
    modemIoctl(fd, TIOCMBIS, &raise);
  }
  if (lower != 0) {
    modemIoctl(fd, TIOCMBIC, &lower);
  }
}

} // namespace lnx
