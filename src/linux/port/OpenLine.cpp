/*
 * Turns a line setting into a working line by building it from the inside out. openKind makes the
 * connection itself, with a telnet layer where the setting asks for one, and blocks while a
 * listener, an outgoing call or a pty waits for its peer. openLine then settles the character set,
 * probing the terminal if need be, and wraps the line in the translating and key-cleaning layers.
 * Each wrapper takes ownership of the line below it, and failures or interrupted waits leave as
 * exceptions.
 */
#include "linux/port/OpenLine.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <initializer_list>
#include <unistd.h>

#include "linux/layer/CallerKeysLine.h"
#include "linux/layer/RawTerminalLine.h"
#include "linux/layer/TypeAheadLine.h"
#include "linux/layer/Utf8Line.h"
#include "linux/line/PtyLine.h"
#include "linux/line/SerialLine.h"
#include "linux/line/StreamLine.h"
#include "linux/net/TelnetLine.h"
#include "linux/port/CharsetProbe.h"

namespace lnx {
namespace {

int answerCaller(const LineSetting& setting, const LineHooks& hooks) {
  int listener = listenOn(setting.host, setting.port);
  // Reported before acceptOne blocks, so that callers can be told where to connect. The port is
  // read back from the socket because a setting of port 0 lets the system choose one.
  if (hooks.listening) {
    hooks.listening(localPort(listener));
  }
  std::string peer;
  int fd = acceptOne(listener, hooks.interruptFd, &peer);
  if (hooks.answered) {
    hooks.answered(peer);
  }
  return fd;
}

int inheritedDescriptor(int fd) {
  // Reading the descriptor flags changes nothing and fails on a closed descriptor, so a wrong
  // number is reported here rather than at the first read.
  if (fcntl(fd, F_GETFD) < 0) {
    throw std::runtime_error("line descriptor " + std::to_string(fd) +
                             " is not open: " + std::strerror(errno));
  }
  // Not handed on to anything the door might start.
  fcntl(fd, F_SETFD, FD_CLOEXEC);
  return fd;
}

// The descriptors a BBS handed over as it gave them, before the line changes them.
RawTerminalLine::Handed asFound(std::initializer_list<int> fds) {
  RawTerminalLine::Handed handed;
  for (int fd : fds)
    handed.push_back(std::make_unique<HandedDescriptor>(fd));
  return handed;
}

std::unique_ptr<LinuxLine> openPty(const LineSetting& setting, const LineHooks& hooks) {
  auto pty = std::make_unique<PtyLine>(hooks.ptyNames ? *hooks.ptyNames : std::cerr,
                                       setting.bitsPerSecond.value_or(kDefaultBitsPerSecond));
  // A false return is treated as an interrupted wait. The answered hook runs only once a peer is
  // there.
  if (!pty->waitForPeer(hooks.interruptFd)) {
    throw LineWaitInterrupted();
  }
  if (hooks.answered) {
    hooks.answered(pty->slaveName());
  }
  return pty;
}

// A connection, with the telnet layer between it and the door when the setting says so.
std::unique_ptr<LinuxLine> streamLine(const LineSetting& setting, int readFd, int writeFd,
                                      ByteStream::Ownership ownership, uint32_t bps) {
  switch (setting.telnet) {
  case LineTelnet::Active:
    return std::make_unique<TelnetLine>(readFd, writeFd, ownership, bps);
  case LineTelnet::Passive:
    return std::make_unique<TelnetLine>(readFd, writeFd, ownership, bps,
                                        TelnetCodec::Mode::Passive);
  // Raw leaves the switch for the plain stream below, with no telnet layer in between.
  case LineTelnet::Raw:
    break;
  }
  return std::make_unique<StreamLine>(readFd, writeFd, ownership, bps);
}

std::unique_ptr<LinuxLine> openKind(const LineSetting& setting, const LineHooks& hooks) {
  uint32_t bps = setting.bitsPerSecond.value_or(kDefaultBitsPerSecond);
  constexpr auto kOwned = ByteStream::Ownership::Owned;
  switch (setting.kind) {
  case LineKind::TelnetListen:
  case LineKind::TcpListen: {
    int fd = answerCaller(setting, hooks);
    return streamLine(setting, fd, fd, kOwned, bps);
  }
  case LineKind::TcpConnect: {
    int fd = connectTo(setting.host, setting.port, hooks.interruptFd);
    return streamLine(setting, fd, fd, kOwned, bps);
  }
  case LineKind::Descriptor: {
    int fd = inheritedDescriptor(setting.fd);
    // Taken in a statement of its own: as an argument of the call below it could be evaluated
    // after streamLine, since C++ leaves the order of arguments open.
    RawTerminalLine::Handed handed = asFound({fd});
    return std::make_unique<RawTerminalLine>(streamLine(setting, fd, fd, kOwned, bps),
                                             std::move(handed));
  }
  case LineKind::Stdio: {
    RawTerminalLine::Handed handed = asFound({STDIN_FILENO, STDOUT_FILENO});
    // Borrowed, unlike the other streams here, because stdin and stdout belong to the process and
    // not to this line.
    return std::make_unique<RawTerminalLine>(
        streamLine(setting, STDIN_FILENO, STDOUT_FILENO, ByteStream::Ownership::Borrowed, bps),
        std::move(handed));
  }
  case LineKind::Serial:
    // Passes the optional itself rather than bps, so that SerialLine can tell a missing speed from
    // one that equals the default.
    return std::make_unique<SerialLine>(setting.device, setting.bitsPerSecond);
  case LineKind::Pty:
    return openPty(setting, hooks);
  case LineKind::DropFile:
    throw std::runtime_error("the line \"dropfile\" is the one a drop file hands over: give "
                             "the drop file with --dropfile");
  }
  throw std::runtime_error("unknown kind of line");
}

// Asks the caller's terminal, keeping what the caller typed meanwhile for the door.
LineCharset probedCharset(std::unique_ptr<LinuxLine>& line, const LineHooks& hooks) {
  CharsetProbeResult probe = probeCharset(*line, hooks.interruptFd);
  if (!probe.typed.empty()) {
    // Replaces the caller's pointer, so the layers openLine adds next sit above the typed-ahead
    // bytes too.
    line = std::make_unique<TypeAheadLine>(std::move(line), std::move(probe.typed));
  }
  return probe.charset;
}

} // namespace

// The order of the layers matters: the probe has to talk to the bare line, and key cleaning goes
// outermost, above any UTF-8 layer. For example, a raw tcp-connect line set to auto, whose
// terminal proves to be UTF-8 and whose caller typed during the probe, ends as CallerKeysLine over
// Utf8Line over TypeAheadLine over StreamLine.
std::unique_ptr<LinuxLine> openLine(const LineSetting& setting, const LineHooks& hooks) {
  std::unique_ptr<LinuxLine> line = openKind(setting, hooks);
  LineCharset charset = setting.charset;
  if (charset == LineCharset::Auto) {
    charset = probedCharset(line, hooks);
    if (hooks.charsetChosen) {
      hooks.charsetChosen(charset);
    }
  }
  if (charset == LineCharset::Utf8) {
    line = std::make_unique<Utf8Line>(std::move(line));
  }
  if (!setting.rawKeys) {
    line = std::make_unique<CallerKeysLine>(std::move(line));
  }
  return line;
}

} // namespace lnx
