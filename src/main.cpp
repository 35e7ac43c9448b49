// gm_dt10: the chat door on Linux. Builds the emulated PC on this machine's terminal,
// clock, directories and lines, and runs the door on it.
#include <climits>
#include <csignal>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "chat/RunDoor.h"
#include "entry/DropFileHost.h"
#include "linux/AttachClient.h"
#include "linux/CallInfo.h"
#include "linux/ComLines.h"
#include "linux/DropFile.h"
#include "linux/DropFileCaller.h"
#include "linux/ErrorFileName.h"
#include "linux/LineWaitInterrupted.h"
#include "linux/LinuxMachine.h"
#include "linux/MachineSettings.h"
#include "linux/Signals.h"
#include "linux/StartRefused.h"
#include "linux/SysopAdvice.h"
#include "pc/ProgramEnd.h"

namespace {

// What the sysop can change, for an end the door reports only by number or not at all.
std::string adviceFor(const door::RunOutcome& outcome, const pc::Dos& dos) {
  switch (outcome.end) {
  case door::RunEnd::Trap:
    return outcome.failure->trap == door::Trap::Config
               ? lnx::configAdvice(outcome.failure->detail)
               : lnx::failureAdvice(outcome.failure->number, outcome.failure->detail,
                                    outcome.portNumber);
  case door::RunEnd::NoUserRecord:
    return lnx::noUserRecordAdvice(dos, outcome.dataDir, outcome.controlDir, outcome.channel,
                                   outcome.userRecordNumber);
  case door::RunEnd::NoFossil:
    return lnx::noFossilAdvice(outcome.portNumber);
  default:
    return {};
  }
}

std::string trimmedName(const std::string& field) {
  const auto first = field.find_first_not_of(std::string(" \0", 2));
  if (first == std::string::npos)
    return {};
  return field.substr(first, field.find_last_not_of(std::string(" \0", 2)) - first + 1);
}

// The door's view of the call, read only: start-up is over once the door has set its
// one-byte texts, its last step.
lnx::CallInfo callInfoOf(const door::Door& door) {
  lnx::CallInfo call;
  call.known = !door.state.crText.empty();
  call.channel = door.state.channel;
  call.callerName = trimmedName(door.user.userName);
  call.minutesLeft = door.state.minutesLeft;
  call.localMode = door.state.localMode;
  call.online = door.state.online;
  call.portNumber = door.state.portNumber;
  return call;
}

int runOn(lnx::LinuxMachine& machine) {
  door::Door door(machine.pc());
  machine.setCallInfo([&door] { return callInfoOf(door); });
  int status = 0;
  try {
    door::runDoor(door);
  } catch (const pc::ProgramEnd& end) {
    status = end.status;
  }
  if (const std::string advice = adviceFor(door::outcomeOf(door), machine.pc().dos);
      !advice.empty()) {
    machine.tellSysop(advice);
  }
  try {
    lnx::linkErrorFileName(machine.pc().dos.hostPath("GM_DT10.err"));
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
  const lnx::DropFileCall call = lnx::readDropFile(commandLine.settings.dropFile);
  const lnx::DropFileCaller caller = lnx::settleDropFileCaller(call, commandLine.settings);
  char cwd[PATH_MAX];
  if (getcwd(cwd, sizeof cwd) == nullptr)
    throw std::runtime_error("cannot read the current directory");
  auto host = std::make_unique<entry::DropFileHost>(call, caller, cwd);
  commandLine.commandTail = host->commandTail();
  return host;
}

} // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "attach") == 0) {
    if (argc != 3) {
      std::cerr << "usage: gm_dt10 attach PATH\n";
      return 2;
    }
    std::signal(SIGPIPE, SIG_IGN);
    return lnx::runAttachClient(argv[2]);
  }
  lnx::CommandLine commandLine;
  try {
    commandLine = lnx::parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const std::exception& error) {
    std::cerr << "gm_dt10: " << error.what() << "\nTry gm_dt10 --help.\n";
    return 2;
  }
  if (commandLine.showHelp) {
    std::cout << lnx::usageText();
    return 0;
  }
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
    lnx::LinuxMachine machine(commandLine, lnx::openComLine, host ? host->directory() : "");
    return runOn(machine);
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
