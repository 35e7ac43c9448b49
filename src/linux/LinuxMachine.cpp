#include "linux/LinuxMachine.h"

#include <fcntl.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <stdexcept>

#include "linux/Signals.h"

namespace lnx {

namespace {

bool usesStdio(const MachineSettings& settings) {
  for (const auto& [port, setting] : settings.comPorts) {
    if (setting.lineSetting.kind == LineKind::Stdio)
      return true;
  }
  return false;
}

// The sysop's terminal on an open file of the door's own, non-blocking: a terminal that
// stops reading (a stalled ssh session) must not hold the door, nor a signal handler's
// write, and the shell's stdin keeps its flags.
int openTerminal(const char* path) {
  if (path == nullptr)
    return -1;
  return open(path, O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
}

std::string realPath(const std::string& path) {
  char resolved[PATH_MAX];
  if (realpath(path.c_str(), resolved) == nullptr)
    return path;
  return resolved;
}

bool holds(const std::string& root, const std::string& directory) {
  return root == "/" || directory == root || directory.rfind(root + "/", 0) == 0;
}

// "\SUB\DIR" for a host directory below a mount's root.
std::string dosDirectoryBelow(const std::string& root, const std::string& directory) {
  std::string rest = directory.substr(root == "/" ? 0 : root.size());
  while (!rest.empty() && rest.front() == '/')
    rest.erase(rest.begin());
  for (char& c : rest) {
    if (c == '/')
      c = '\\';
  }
  return "\\" + rest;
}

} // namespace

pc::DriveMounts mountsFor(const MachineSettings& settings, const std::string& currentDirectory) {
  pc::DriveMounts mounts;
  for (const auto& [letter, root] : settings.drives)
    mounts.roots[letter] = realPath(root);
  const std::string here = realPath(currentDirectory);
  for (const auto& [letter, root] : mounts.roots) {
    if (holds(root, here)) {
      mounts.currentDrive = letter;
      mounts.currentDirectory = dosDirectoryBelow(root, here);
      return mounts;
    }
  }
  // No mount holds the current directory: it becomes the root of a drive of its own
  // (and the current directory stays that root, the default).
  char letter = 'C';
  while (mounts.roots.count(letter) != 0)
    ++letter;
  mounts.roots[letter] = here;
  mounts.currentDrive = letter;
  return mounts;
}

LinuxMachine::LinuxMachine(const CommandLine& commandLine, const LineOpener& openLine) {
  const MachineSettings& settings = commandLine.settings;
  installSignalHandlers();
  // With the caller on stdin and stdout, the sysop's screen is the controlling terminal.
  if (!usesStdio(settings) && isatty(STDIN_FILENO)) {
    ownTerminal_.fd = openTerminal(ttyname(STDIN_FILENO));
    terminal_ = ownTerminal_.fd >= 0 ? ownTerminal_.fd : STDIN_FILENO;
  } else {
    ownTerminal_.fd = openTerminal("/dev/tty");
    terminal_ = ownTerminal_.fd;
  }
  serial_ = std::make_unique<LinuxSerial>(settings, openLine);
  if (terminal_ >= 0)
    guard_.emplace(terminal_);
  const bool draw = settings.consoleOnTerminal && terminal_ >= 0;
  console_ =
      std::make_unique<LinuxConsole>(terminal_, draw ? ConsoleMode::Terminal : ConsoleMode::None);
  plainScreen_ = std::make_unique<PlainScreenSink>(*console_);
  keyboard_ = std::make_unique<LinuxKeyboard>(
      terminal_ >= 0 ? terminal_ : LinuxKeyboard::kNoKeyboard, console_.get());
  waitParty_ = std::make_unique<MachineWaitParty>(*serial_, clock_);
  keyboard_->setWaitParty(waitParty_.get());
  LinuxSerial* serial = serial_.get();
  stopKeyboard_ =
      std::make_unique<StopKeyboard>(*keyboard_, [serial] { return serial->callersGone(); });
  char cwd[PATH_MAX];
  if (getcwd(cwd, sizeof cwd) == nullptr)
    throw std::runtime_error("cannot read the current directory");
  dos_ = std::make_unique<pc::Dos>(mountsFor(settings, cwd), clock_, *stopKeyboard_, *plainScreen_,
                                   *console_, commandLine.commandTail);
  pc_ = std::make_unique<pc::Pc>(pc::Pc{*dos_, serial_->board().cpu, serial_->board().io});
}

LinuxMachine::~LinuxMachine() { finish(); }

LinuxMachine::OwnedDescriptor::~OwnedDescriptor() {
  if (fd >= 0)
    close(fd);
}

void LinuxMachine::tellSysop(const std::string& text) {
  if (console_)
    console_->writePlain(text + "\r\n");
}

void LinuxMachine::finish() {
  if (console_)
    console_->finish();
  if (guard_)
    guard_->restore();
}

} // namespace lnx
