#include "app/DoorProgram.h"

#include <climits>
#include <csignal>
#include <filesystem>
#include <initializer_list>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include <unistd.h>

#include "app/CarrierWaitNotice.h"
#include "app/ErrorFileName.h"
#include "app/LinuxMachine.h"
#include "app/desk/LiveNodeList.h"
#include "app/desk/NodeChooser.h"
#include "app/desk/LaunchDesk.h"
#include "app/dropfile/DropFile.h"
#include "app/dropfile/DropFileCaller.h"
#include "app/dropfile/DropFileHost.h"
#include "app/settings/StartRefused.h"
#include "app/sysop/CallInfo.h"
#include "app/sysop/SysopAdvice.h"
#include "chat/RunDoor.h"
#include "console/attach/AttachClient.h"
#include "linux/line/LineWaitInterrupted.h"
#include "linux/os/Signals.h"
#include "linux/port/ComLines.h"
#include "pc/FailureNumber.h"
#include "pc/ProgramEnd.h"

namespace app {

namespace {

std::string hostPathOf(const pc::Dos& dos, const std::string& dosPath) {
  try {
    return dos.hostPath(dosPath);
  } catch (const std::exception&) {
    return dosPath;
  }
}

// What the sysop can change, for an end the door reports only by number or not at all.
std::string adviceFor(const door::RunOutcome& outcome, const pc::Dos& dos) {
  switch (outcome.end) {
  case door::RunEnd::Trap:
    if (outcome.failure->trap == door::Trap::Config)
      return lnx::configAdvice(outcome.failure->detail, hostPathOf(dos, "GM_DT10.cfg"));
    if (outcome.failure->number == pc::kDeviceUnavailable)
      return lnx::deviceUnavailableAdvice(dos, outcome.failure->detail, outcome.dataDir,
                                          outcome.controlDir, outcome.channel, outcome.portNumber);
    return lnx::failureAdvice(outcome.failure->number, outcome.failure->detail, outcome.portNumber);
  case door::RunEnd::ChannelOutOfRange:
    return lnx::channelAdvice(outcome.channel);
  case door::RunEnd::NoUserRecord:
    return lnx::noUserRecordAdvice(dos, outcome.dataDir, outcome.controlDir, outcome.channel,
                                   outcome.userRecordNumber);
  case door::RunEnd::NoFossil:
    return lnx::noFossilAdvice(outcome.portNumber);
  default:
    return {};
  }
}

// The field without the blanks and NULs that pad it.
std::string_view trimmedName(std::string_view field) {
  const auto padding = [](char c) { return c == ' ' || c == '\0'; };
  while (!field.empty() && padding(field.front()))
    field.remove_prefix(1);
  while (!field.empty() && padding(field.back()))
    field.remove_suffix(1);
  return field;
}

// The door's view of the call, read only: start-up is over once the door has set its
// one-byte texts, its last step. Read before most waits while a sysop watches, into a
// call whose name keeps its room; the name is trimmed again only when its field changed.
class CallReader {
 public:
  explicit CallReader(const door::Door& door) : door_(door) {}
  void operator()(lnx::CallInfo& call) {
    call.known = !door_.state.crText.empty();
    call.channel = door_.state.channel;
    if (!nameField_ || door_.user.userName != *nameField_) {
      nameField_ = door_.user.userName;
      name_.assign(trimmedName(*nameField_));
    }
    call.callerName = name_;
    call.minutesLeft = door_.state.minutesLeft;
    call.localMode = door_.state.localMode;
    call.online = door_.state.online;
    call.portNumber = door_.state.portNumber;
  }

 private:
  const door::Door& door_;
  std::optional<std::string> nameField_; // the field as last read
  std::string name_;                      // and trimmed
};

// The error file the door wrote: on a drop file's private drive, the file in the door's
// directory that the drive's link names.
std::string errorFileOf(const pc::Dos& dos, bool onPrivateDrive) {
  const std::string path = dos.hostPath("GM_DT10.err");
  if (!onPrivateDrive)
    return path;
  std::error_code error;
  const std::filesystem::path target = std::filesystem::read_symlink(path, error);
  return error ? path : target.string();
}

int runOn(lnx::LinuxMachine& machine, bool onPrivateDrive) {
  door::Door door(machine.pc());
  machine.setCallInfo(CallReader(door));
  int status = 0;
  try {
    door::runDoor(door);
  } catch (const pc::ProgramEnd& end) {
    status = end.status;
  }
  const pc::Dos& dos = machine.pc().dos;
  for (const std::string& advice :
       {lnx::commandTailAdvice(dos.commandTail()), adviceFor(door::outcomeOf(door), dos)}) {
    if (!advice.empty())
      machine.tellSysop(advice);
  }
  try {
    lnx::linkErrorFileName(errorFileOf(machine.pc().dos, onPrivateDrive));
  } catch (const std::exception&) {
    // No error file to name: the door's directory is gone.
  }
  if (const int signal = lnx::pendingSignal(); signal != 0) {
    machine.noteBelowScreen("DuPlExTaLk was stopped by " + lnx::signalName(signal) +
                            ": the call was hung up and the chat ended.");
  }
  machine.finish();
  return status;
}

// A drop file's call: its caller's line settled and the host's view of it made, before
// any caller is answered; a drop file that cannot be used ends here (status 2).
std::unique_ptr<entry::DropFileHost> hostViewFor(lnx::CommandLine& commandLine) {
  const lnx::DropFileCall call =
      lnx::readDropFile(commandLine.settings.dropFile, commandLine.settings.dropFileReading);
  if (!call.notice.empty())
    std::cerr << "gm_dt10: " << commandLine.settings.dropFile << ": " << call.notice << "\n";
  const lnx::DropFileCaller caller = lnx::settleDropFileCaller(call, commandLine.settings);
  char cwd[PATH_MAX];
  if (getcwd(cwd, sizeof cwd) == nullptr)
    throw std::runtime_error("cannot read the current directory");
  auto host = std::make_unique<entry::DropFileHost>(call, caller, cwd);
  commandLine.commandTail = host->commandTail();
  return host;
}

} // namespace

int runDoorProgram(lnx::CommandLine commandLine) {
  std::unique_ptr<entry::DropFileHost> host;
  if (!commandLine.settings.dropFile.empty()) {
    try {
      host = hostViewFor(commandLine);
    } catch (const std::exception& error) {
      std::cerr << "gm_dt10: " << error.what() << "\n";
      return 2;
    }
  }
  // A caller who hangs up is a lost carrier, not the end of the door; a file that would
  // grow past the size limit is a full disk, which the door's trap reports.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  try {
    const lnx::LineOpener openLine = [](int port, const lnx::ComPortSetting& setting) {
      return lnx::openNotingCarrierWait(lnx::openComLine, port, setting, std::cerr);
    };
    lnx::LinuxMachine machine(commandLine, openLine, host ? host->directory() : "");
    return runOn(machine, host != nullptr);
  } catch (const lnx::StartRefused& refused) {
    std::cerr << "gm_dt10: " << refused.what() << "\n";
    return 2;
  } catch (const lnx::LineWaitInterrupted&) {
    std::cerr << "gm_dt10: stopped while waiting for a caller\n";
    return 0;
  } catch (const std::exception& error) {
    std::cerr << "gm_dt10: " << error.what() << "\n";
    return 1;
  }
}

int runAttach(const std::string& socketPath) {
  std::signal(SIGPIPE, SIG_IGN);
  std::error_code error;
  if (std::filesystem::is_directory(socketPath, error)) {
    // A sysop at a terminal has the list live; a script is shown it once and answers.
    if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO))
      return lnx::desk::runNodeList(socketPath);
    std::string chosen;
    try {
      chosen = lnx::desk::chooseNode(socketPath, std::cin, std::cout);
    } catch (const std::exception& failure) {
      std::cerr << "gm_dt10 attach: " << failure.what() << "\n";
      return 1;
    }
    if (chosen.empty())
      return 1;
    return lnx::runAttachClient(chosen);
  }
  return lnx::runAttachClient(socketPath);
}

int runDesk(const std::vector<std::string>& args) { return lnx::desk::launchDesk(args); }

} // namespace app
