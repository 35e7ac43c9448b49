#pragma once
#include <cstdint>
#include <functional>
#include <iostream>
#include <memory>
#include <string>

#include "linux/line/LinuxLine.h"
#include "linux/net/TcpEndpoint.h"
#include "linux/port/LineSetting.h"

namespace lnx {

// What opening a line may tell its caller, and how a wait for a caller is ended.
struct LineHooks {
  // Readable (a signal descriptor after SIGTERM, say) ends a wait with LineWaitInterrupted.
  int interruptFd = -1;
  // A listener is bound on this port and waits for its caller.
  std::function<void(uint16_t port)> listening;
  // A caller has connected: the peer's address, or the pty's name.
  std::function<void(const std::string& peer)> answered;
  // An "auto" line has asked the caller's terminal: Utf8 or Cp437.
  std::function<void(LineCharset charset)> charsetChosen;
  // Where a pty's name is printed.
  std::ostream* ptyNames = &std::cerr;
};

// Opens the line that setting describes, carrier up: a listener waits for one caller and
// answers it, as a modem would, then closes the listening socket; a pty waits for a
// peer on its slave. An "auto" line of any kind then asks the caller's terminal for its
// character set (probeCharset, at most a second) before the door has the line. Throws
// std::runtime_error when the line cannot be opened and LineWaitInterrupted when
// hooks.interruptFd ends a wait.
std::unique_ptr<LinuxLine> openLine(const LineSetting& setting, const LineHooks& hooks = {});

} // namespace lnx
