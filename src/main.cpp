// gm_dt10: the chat door on Linux. Builds the emulated PC on this machine's terminal,
// clock, directories and lines, and runs the door on it.
#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "chat/RunDoor.h"
#include "linux/ComLines.h"
#include "linux/LineWaitInterrupted.h"
#include "linux/LinuxMachine.h"
#include "linux/MachineSettings.h"
#include "linux/Signals.h"
#include "pc/ProgramEnd.h"

namespace {

int runOn(lnx::LinuxMachine& machine) {
  door::Door door(machine.pc());
  int status = 0;
  try {
    door::runDoor(door);
  } catch (const pc::ProgramEnd& end) {
    status = end.status;
  }
  if (const int signal = lnx::pendingSignal(); signal != 0) {
    machine.tellSysop("DuPlExTaLk was stopped by " + lnx::signalName(signal) +
                      ": the call was hung up and the chat ended.");
  }
  machine.finish();
  return status;
}

} // namespace

int main(int argc, char** argv) {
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
  // A caller who hangs up is a lost carrier, not the end of the door; a file that would
  // grow past the size limit is a full disk, which the door's trap reports.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  try {
    lnx::LinuxMachine machine(commandLine, lnx::openComLine);
    return runOn(machine);
  } catch (const lnx::LineWaitInterrupted&) {
    std::cerr << "gm_dt10: stopped while waiting for a caller\n";
    return 0;
  } catch (const std::exception& error) {
    std::cerr << "gm_dt10: " << error.what() << "\n";
    return 1;
  }
}
