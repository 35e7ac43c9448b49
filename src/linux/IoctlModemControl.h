#pragma once
#include "linux/ModemControl.h"

namespace lnx {

// The modem-control lines through TIOCMGET, TIOCMBIS and TIOCMBIC. A device without
// them (a pty, a USB adapter wired three-wire) fails TIOCMGET; it is then taken as a
// local connection with CTS, DSR and DCD always up, as CLOCAL treats it.
class IoctlModemControl : public ModemControl {
 public:
  explicit IoctlModemControl(int fd) : fd(fd) {}
  uint8_t status() override;
  void setControl(uint8_t lines) override;

 private:
  int fd;
};

} // namespace lnx
