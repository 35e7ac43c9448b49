#include "app/LinuxMachine.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>
#include <stdexcept>

#include "app/SysopTerminal.h"
#include "app/dropfile/DropFileCaller.h"
#include "app/settings/StartRefused.h"
#include "app/sysop/StatusLine.h"
#include "console/attach/ConsoleSocket.h"
#include "linux/os/Signals.h"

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

// The channel number the command tail starts with (0 when it starts with none).
int channelOf(const std::string& commandTail) {
  return static_cast<int>(std::strtol(commandTail.c_str(), nullptr, 10));
}

// A console that cannot be served on the socket its setting names is a bad setting.
std::unique_ptr<AttachedConsole> serveConsole(const std::string& path, int channel,
                                              LinuxKeyboard& keyboard) {
  try {
    return std::make_unique<AttachedConsole>(path, channel, keyboard);
  } catch (const std::runtime_error& error) {
    throw StartRefused(error.what());
  }
}

// A drive whose directory is missing would fail only when the door first opens a file on
// it, after a caller was answered: a mistyped setting is told at once.
void refuseMissingDrives(const MachineSettings& settings) {
  for (const auto& [letter, root] : settings.drives) {
    struct stat info {};
    const bool found = stat(root.c_str(), &info) == 0;
    if (found && S_ISDIR(info.st_mode))
      continue;
    const int error = found ? ENOTDIR : errno;
    const std::string setting = std::string("drive ") + letter + "=" + root;
    throw StartRefused(setting + (error == ENOENT || error == ENOTDIR
                                      ? ": no such directory; name the directory that is the "
                                        "root of drive " +
                                            std::string(1, letter) + ":"
                                      : ": " + std::string(std::strerror(error))));
  }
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

LinuxMachine::LinuxMachine(const CommandLine& commandLine, const LineOpener& openLine,
                           const std::string& currentDirectory)
    : settings_(commandLine.settings) {
  const MachineSettings& settings = commandLine.settings;
  refuseDropFileLinesLeft(settings);
  refuseMissingDrives(settings);
  const int channel = channelOf(commandLine.commandTail);
  installSignalHandlers();
  keyboard_ = std::make_unique<LinuxKeyboard>(wait_);
  // The socket first: a console that cannot be served must not take a caller's call.
  // A door that serves its console there uses no terminal.
  const bool attachable = !settings.sysop.consoleSocket.empty();
  if (attachable) {
    auto attached =
        serveConsole(consoleSocketPath(settings.sysop.consoleSocket, channel), channel, *keyboard_);
    attached->setFarewell("the chat on node " + std::to_string(channel) + " has ended");
    attached_ = attached.get();
    views_.push_back(std::move(attached));
  } else {
    takeSysopTerminal(settings);
  }
  setUpTranscript(settings);
  serial_ = std::make_unique<LinuxSerial>(settings.comPorts, settings.driver, openLine);
  waitParty_ = std::make_unique<MachineWaitParty>(*serial_, clock_);
  wait_.join(*waitParty_);
  if (terminal_ >= 0)
    guard_.emplace(terminal_);
  drawn_ = settings.consoleOnTerminal && terminal_ >= 0;
  console_ = std::make_unique<LinuxConsole>(wait_);
  // The carrier as the line has it: the door looks at it only when it writes, and the
  // sysop should not have to press a key to learn that the caller has gone. Asked before
  // most waits while a sysop watches: made again only when the call changed.
  console_->setStatusSource([this](std::string& text) {
    const CallInfo& call = callInfo();
    const bool online = call.online && !serial_->callersGone();
    if (!statusShown_ || statusShown_->online != online || statusShown_->call != call) {
      CallInfo shown = call;
      shown.online = online;
      statusShown_ = StatusShown{
          call, online, statusLineText(shown, lineKindOf(settings_, call.portNumber, call.localMode))};
    }
    text = statusShown_->text;
  });
  console_->setScreenListener(lineWatch_.get());
  chooseViews();
  plainScreen_ = std::make_unique<PlainScreenSink>(*console_);
  LinuxSerial* serial = serial_.get();
  // Without a terminal of its own, a door whose caller has gone ends, unless a sysop is
  // attached to its console: that sysop ends it.
  AttachedConsole* attached = attached_;
  stopKeyboard_ = std::make_unique<StopKeyboard>(*keyboard_, terminalView_, [serial, attached] {
    return serial->callersGone() && (attached == nullptr || !attached->attached());
  });
  pc::Keyboard* sysopKeyboard = stopKeyboard_.get();
  if (attachable) {
    setUpSysopAway(settings, channel);
    sysopKeyboard = waitKeyboard_.get();
  }
  // The chat ends at ESC (the sysop's, or one pressed for a signal or an empty wait):
  // the rows still being typed go into the transcript, the closing output does not.
  watchKeyboard_ =
      std::make_unique<KeyWatchKeyboard>(*sysopKeyboard, [this](const std::string& key) {
        if (key == "\x1b" && lineWatch_)
          lineWatch_->endChat(console_->screen());
      });
  char cwd[PATH_MAX];
  if (currentDirectory.empty() && getcwd(cwd, sizeof cwd) == nullptr)
    throw std::runtime_error("cannot read the current directory");
  const std::string here = currentDirectory.empty() ? std::string(cwd) : currentDirectory;
  chatKeys_ = std::make_unique<ChatKeyFilter>(*watchKeyboard_);
  dos_ = std::make_unique<pc::Dos>(mountsFor(settings, here), clock_, *chatKeys_, *plainScreen_,
                                   *console_, commandLine.commandTail);
  pc_ = std::make_unique<pc::Pc>(pc::Pc{*dos_, serial_->board().cpu, serial_->board().io});
}

const CallInfo& LinuxMachine::callInfo() {
  if (readCall_)
    readCall_(call_);
  return call_;
}

// The views the console is drawn on: the sysop's own terminal when the door has one,
// the socket's (made first, see the constructor) when it serves one. A new kind of view
// is shown by one line here.
void LinuxMachine::chooseViews() {
  if (drawn_) {
    auto terminal = std::make_unique<TerminalView>(terminal_, *keyboard_);
    terminalView_ = terminal.get();
    views_.push_back(std::move(terminal));
  }
  for (const auto& view : views_)
    console_->addView(*view);
}

void LinuxMachine::setUpSysopAway(const MachineSettings& settings, int channel) {
  pager_ = std::make_unique<SysopPager>(settings.sysop, attached_->path());
  AttachedConsole* attached = attached_;
  waitKeyboard_ = std::make_unique<SysopWaitKeyboard>(
      *stopKeyboard_, [attached] { return attached->everAttached(); },
      [this] { pager_->page(callInfo()); },
      std::chrono::duration_cast<std::chrono::milliseconds>(settings.sysop.sysopWait));
  SysopWaitKeyboard* waiting = waitKeyboard_.get();
  // The line's carrier and kind as the sysop's status line has them: the desk draws the
  // same line.
  attached_->setStatusSource([this, waiting, attached, channel] {
    CallInfo call = callInfo();
    call.online = call.online && !serial_->callersGone();
    attach::NodeStatus status = nodeStatus_.status(call, waiting->waitingForSysop(),
                                                   attached->everAttached(), std::time(nullptr));
    if (!call.known)
      status.channel = channel;
    else
      status.lineKind = lineKindOf(settings_, call.portNumber, call.localMode);
    return status;
  });
  sysopDeadline_ = std::make_unique<DeadlineParty>([waiting] { return waiting->deadline(); });
  wait_.join(*sysopDeadline_);
}

void LinuxMachine::setUpTranscript(const MachineSettings& settings) {
  if (settings.sysop.transcriptDirectory.empty())
    return;
  transcript_ = std::make_unique<ChatTranscript>(settings.sysop.transcriptDirectory,
                                                 [this] { return callInfo(); });
  ChatTranscript* transcript = transcript_.get();
  lineWatch_ = std::make_unique<PaneLineWatch>(
      [transcript](PaneSide side, const std::string& text) { transcript->addLine(side, text); });
}

// The sysop's terminal: stdin's when it is a terminal and no line is on stdio, else the
// controlling terminal; none when the settings want no console, or when that terminal
// is the caller's (a BBS's pty handed over on stdio), where a named "console tty" is
// refused rather than let the caller type on the sysop's side.
void LinuxMachine::takeSysopTerminal(const MachineSettings& settings) {
  if (!usesStdio(settings) && isatty(STDIN_FILENO)) {
    ownTerminal_.fd = openTerminal(ttyname(STDIN_FILENO));
    terminal_ = ownTerminal_.fd >= 0 ? ownTerminal_.fd : STDIN_FILENO;
  } else {
    ownTerminal_.fd = openTerminal("/dev/tty");
    terminal_ = ownTerminal_.fd;
  }
  const bool callersTerminal = lineOnTerminal(settings, terminal_);
  if (callersTerminal && settings.consoleNamed && settings.consoleOnTerminal) {
    throw StartRefused("--console tty: the terminal is the caller's line, not the sysop's; "
                       "use --console none (the default with a stdio line)");
  }
  if (callersTerminal || !wantsTerminalConsole(settings)) {
    if (ownTerminal_.fd >= 0)
      close(ownTerminal_.fd);
    ownTerminal_.fd = -1;
    terminal_ = -1;
  }
}

LinuxMachine::~LinuxMachine() { finish(); }

LinuxMachine::OwnedDescriptor::~OwnedDescriptor() {
  if (fd >= 0)
    close(fd);
}

void LinuxMachine::tellSysop(const std::string& text) {
  // On a line of its own: the door's closing line may end without a line end.
  if (console_)
    console_->writePlain((console_->screen().cursorColumn() > 1 ? "\r\n" : "") + text + "\r\n");
  if (!standardErrorIsTheScreen())
    std::cerr << text << std::endl;
}

void LinuxMachine::noteBelowScreen(const std::string& text) { notes_.push_back(text); }

void LinuxMachine::finish() {
  if (console_)
    console_->finish();
  if (guard_)
    guard_->restore();
  for (const std::string& note : notes_) {
    if (drawn_) {
      const std::string line = note + "\n";
      [[maybe_unused]] ssize_t n = ::write(terminal_, line.data(), line.size());
    }
  }
  notes_.clear();
}

bool LinuxMachine::standardErrorIsTheScreen() const {
  struct stat screen {};
  struct stat standardError {};
  return drawn_ && fstat(terminal_, &screen) == 0 && fstat(STDERR_FILENO, &standardError) == 0 &&
         S_ISCHR(screen.st_mode) && S_ISCHR(standardError.st_mode) &&
         screen.st_rdev == standardError.st_rdev;
}

} // namespace lnx
