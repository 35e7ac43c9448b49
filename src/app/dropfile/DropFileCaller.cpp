#include "app/dropfile/DropFileCaller.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "app/settings/StartRefused.h"
#include "pc/ComPorts.h"
#include "state/Channels.h"

namespace lnx {
namespace {

constexpr int kFirstPort = 1;

// A descriptor that is not open makes fstat fail and so counts as no socket.
bool isSocket(int fd) {
  struct stat info {};
  return fstat(fd, &info) == 0 && S_ISSOCK(info.st_mode);
}

bool isPipe(int fd) {
  struct stat info {};
  return fstat(fd, &info) == 0 && S_ISFIFO(info.st_mode);
}

// Compares the terminal's device number, so two descriptors opened separately on one pty still
// match. The isatty tests are needed because st_rdev tells nothing about plain files, two of which
// could compare equal.
bool sameTerminal(int fd, int other) {
  struct stat a {};
  struct stat b {};
  return isatty(fd) && isatty(other) && fstat(fd, &a) == 0 && fstat(other, &b) == 0 &&
         a.st_rdev == b.st_rdev;
}

bool sysopsTerminal(const MachineSettings& settings) {
  return settings.consoleNamed && settings.consoleOnTerminal;
}

// Mystic names stdout as the "socket" when the caller is on the door's pty.
bool namesStdio(int handle) {
  // Handles 0 and 1 count whatever they are open on; a higher one, say 5, counts only when it is
  // the same terminal as stdin or stdout.
  return handle == STDIN_FILENO || handle == STDOUT_FILENO || sameTerminal(handle, STDIN_FILENO) ||
         sameTerminal(handle, STDOUT_FILENO);
}

std::string descriptor(int handle) {
  return "the drop file's socket, descriptor " + std::to_string(handle) + ",";
}

// A handle the drop file gives for a caller on a line, as the line setting to open.
std::string handleLine(int handle, const MachineSettings& settings) {
  // Checked first: a closed descriptor would also fail the next test and be reported as the wrong
  // kind of file.
  if (fcntl(handle, F_GETFD) < 0)
    throw StartRefused(descriptor(handle) + " is not open in the door");
  // Sockets do not get this far, as handedOverLine has already taken them.
  if (!isatty(handle) && !isPipe(handle))
    throw StartRefused(descriptor(handle) +
                       " is no socket, terminal or pipe; name the caller's line with --com 1=LINE");
  if (!namesStdio(handle))
    return "fd:" + std::to_string(handle);
  // Only a terminal can be the sysop's, so a pipe on stdin or stdout goes through even with the
  // console on the terminal.
  if (isatty(handle) && sysopsTerminal(settings))
    throw StartRefused(descriptor(handle) +
                       " is the door's own terminal, which --console tty gives the sysop; name "
                       "the caller's line with --com 1=LINE, or leave --console out");
  return "stdio";
}

// The line the drop file hands over; none for a local call with no caller on stdio.
std::optional<std::string> handedOverLine(const DropFileCall& call,
                                          const MachineSettings& settings) {
  // A handle the file does not give is treated like an explicit -1: none handed over.
  const int handle = call.commHandle.value_or(-1);
  // Tested before call.local, so a call marked local that comes with an open socket still gets its
  // caller's line.
  if (handle >= 0 && isSocket(handle))
    return "fd:" + std::to_string(handle);
  if (call.local) {
    if (callerOnStdio(settings))
      return "stdio";
    return std::nullopt;
  }
  if (handle < 0)
    throw StartRefused("the drop file hands over no socket the door can use; name the "
                       "caller's line with --com 1=LINE");
  return handleLine(handle, settings);
}

ComPortSetting standardPort(int port) {
  ComPortSetting setting;
  // A port without a standard address and IRQ keeps the defaults of ComPortSetting.
  if (const auto standard = pc::standardComPort(port)) {
    setting.baseAddress = standard->baseAddress;
    setting.irq = standard->irq;
  }
  return setting;
}

bool standsForTheDropFile(const ComPortSetting& setting) {
  return setting.lineSetting.kind == LineKind::DropFile;
}

// The drop file's line on `port`, with the settings a "dropfile" line there names.
void placeHandedLine(const std::string& line, int port, MachineSettings& settings) {
  auto found = settings.comPorts.find(port);
  ComPortSetting setting = found != settings.comPorts.end() ? found->second : standardPort(port);
  const LineSetting handed = parseLineSetting(line);
  if (found != settings.comPorts.end()) {
    // "dropfile,auto" becomes "fd:5,auto": the kind replaced, what follows it kept.
    const std::size_t comma = setting.line.find(',');
    setting.line = line + (comma == std::string::npos ? "" : setting.line.substr(comma));
    // Only the kind and descriptor change, so the other options already parsed from the "dropfile"
    // line stay in step with the text kept above.
    setting.lineSetting.kind = handed.kind;
    setting.lineSetting.fd = handed.fd;
  } else {
    setting.lineSetting = handed;
    setting.line = line;
  }
  settings.comPorts[port] = setting;
}

// Must run after placeHandedLine, which gives the chosen port its real kind; run earlier, it would
// erase that port and its settings.
void dropStandIns(MachineSettings& settings) {
  std::erase_if(settings.comPorts,
                [](const auto& entry) { return standsForTheDropFile(entry.second); });
}

} // namespace

bool callerOnStdio(const MachineSettings& settings) {
  if (isSocket(STDIN_FILENO) || isPipe(STDIN_FILENO))
    return true;
  return isatty(STDIN_FILENO) && !sysopsTerminal(settings);
}

void refuseDropFileLinesLeft(const MachineSettings& settings) {
  for (const auto& [port, setting] : settings.comPorts) {
    if (standsForTheDropFile(setting))
      throw StartRefused("com " + std::to_string(port) +
                         "=dropfile is the line a drop file hands over; give the drop file "
                         "with --dropfile PATH");
  }
}

DropFileCaller settleDropFileCaller(const DropFileCall& call, MachineSettings& settings) {
  DropFileCaller caller;
  // Only the first port decides. With 1=dropfile and a real line on 2, port 1 takes the handed
  // line; with a real line on 1 and 2=dropfile, port 1 stands and port 2 is erased.
  const bool named =
      !settings.comPorts.empty() && !standsForTheDropFile(settings.comPorts.begin()->second);
  if (!named) {
    const int port = settings.comPorts.empty() ? kFirstPort : settings.comPorts.begin()->first;
    const std::optional<std::string> line = handedOverLine(call, settings);
    // No line means local mode: the caller goes back with channel and port both 0.
    if (!line) {
      dropStandIns(settings);
      return caller;
    }
    placeHandedLine(*line, port, settings);
  }
  dropStandIns(settings);
  // There is always a first entry here: a named port survives the erasing, and otherwise a line
  // was just placed.
  const auto& [port, setting] = *settings.comPorts.begin();
  caller.comPort = port;
  caller.baseAddress = setting.baseAddress;
  caller.irq = setting.irq;
  // The range is checked before the cast, so a large node cannot wrap into a valid channel; node 0
  // runs on channel 1.
  caller.channel =
      call.node >= 1 && call.node <= door::kHighestChannel ? static_cast<int16_t>(call.node) : 1;
  return caller;
}

} // namespace lnx
