#include "linux/port/ComLines.h"

#include <unistd.h>

#include <iostream>
#include <streambuf>

#include "linux/port/OpenLine.h"
#include "linux/os/Signals.h"

namespace lnx {

namespace {

// A line opens once the door has started, with the sysop's terminal already raw (no
// output processing): a message on a terminal ends in CR LF so that it starts at the
// left edge; a log file gets plain LF.
class TerminalLineEnds : public std::streambuf {
 public:
  explicit TerminalLineEnds(std::streambuf& out) : out_(out) {}

 protected:
  int_type overflow(int_type c) override {
    if (c == '\n' && out_.sputc('\r') == traits_type::eof())
      return traits_type::eof();
    return c == traits_type::eof() ? traits_type::not_eof(c) : out_.sputc(static_cast<char>(c));
  }
  int sync() override { return out_.pubsync(); }

 private:
  std::streambuf& out_;
};

std::ostream& messages() {
  static TerminalLineEnds lineEnds(*std::cerr.rdbuf());
  static std::ostream onTerminal(&lineEnds);
  return isatty(STDERR_FILENO) ? onTerminal : std::cerr;
}

} // namespace

std::unique_ptr<LinuxLine> openComLine(int port, const ComPortSetting& setting) {
  const std::string com = "COM" + std::to_string(port);
  LineHooks hooks;
  hooks.interruptFd = signalDescriptor();
  hooks.listening = [com](uint16_t tcpPort) {
    messages() << "gm_dt10: " << com << " waits for a caller on port " << tcpPort << "\n"
               << std::flush;
  };
  hooks.answered = [com](const std::string& peer) {
    messages() << "gm_dt10: " << com << " answered " << peer << "\n" << std::flush;
  };
  hooks.charsetChosen = [com](LineCharset charset) {
    messages() << "gm_dt10: " << com << " caller's terminal speaks "
               << (charset == LineCharset::Utf8 ? "UTF-8" : "CP437") << "\n"
               << std::flush;
  };
  hooks.ptyNames = &messages();
  return openLine(setting.lineSetting, hooks);
}

} // namespace lnx
