/*
 * Turns a COM port's setting into an open line, handing openLine the signal descriptor to
 * interrupt it and hooks that report to stderr.
 */
#include "linux/ComLines.h"

#include <iostream>

#include "linux/OpenLine.h"
#include "linux/Signals.h"

namespace lnx {

std::unique_ptr<LinuxLine> openComLine(int port, const ComPortSetting& setting) {
  const std::string com = "COM" + std::to_string(port);
  // The hooks capture com by value, so they stay valid if called after this function has returned.
  LineHooks hooks;
  hooks.interruptFd = signalDescriptor();
  hooks.listening = [com](uint16_t tcpPort) {
    std::cerr << "gm_dt10: " << com << " waits for a caller on port " << tcpPort << "\n";
  };
  hooks.answered = [com](const std::string& peer) {
    std::cerr << "gm_dt10: " << com << " answered " << peer << "\n";
  };
  hooks.charsetChosen = [com](LineCharset charset) {
    std::cerr << "gm_dt10: " << com << " caller's terminal speaks "
              << (charset == LineCharset::Utf8 ? "UTF-8" : "CP437") << "\n";
  };
  return openLine(setting.lineSetting, hooks);
}

} // namespace lnx
