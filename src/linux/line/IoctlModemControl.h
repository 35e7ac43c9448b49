#pragma once
#include "linux/line/ModemControl.h"

namespace lnx {

// The modem-control lines through TIOCMGET, TIOCMBIS and TIOCMBIC. A device without
// them (a pty, a USB adapter wired three-wire) refuses TIOCMGET as not its kind of
// request (ENOTTY, or EINVAL from some drivers); it is then taken as a local
// connection with CTS, DSR and DCD always up, as CLOCAL treats it. Any other failure
// (EIO once the driver has hung the line up, ENXIO for an adapter that was pulled) is a
// device that had the lines and lost its call: no carrier, and CTS kept up as a modem
// keeps it, so nothing waits on it.
class IoctlModemControl : public ModemControl {
 public:
  // The ioctl the lines go through, the system's by default; a seam for tests.
  using ModemIoctl = int (*)(int fd, unsigned long request, int* bits);
  static int systemIoctl(int fd, unsigned long request, int* bits);

  explicit IoctlModemControl(int fd, ModemIoctl modemIoctl = systemIoctl)
      : fd(fd), modemIoctl(modemIoctl) {}
  uint8_t status() override;
  void setControl(uint8_t lines) override;

 private:
  int fd;
  ModemIoctl modemIoctl;
};

} // namespace lnx
