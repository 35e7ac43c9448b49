#include "linux/IoctlModemControl.h"

#include <sys/ioctl.h>

#include "pc/Line.h"

namespace lnx {

uint8_t IoctlModemControl::status() {
  int bits = 0;
  if (ioctl(fd, TIOCMGET, &bits) != 0) {
    return pc::kLineCts | pc::kLineDsr | pc::kLineDcd;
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
  // Failures mean the device has no such lines; there is nothing to drive then.
  if (raise != 0) {
    ioctl(fd, TIOCMBIS, &raise);
  }
  if (lower != 0) {
    ioctl(fd, TIOCMBIC, &lower);
  }
}

} // namespace lnx
