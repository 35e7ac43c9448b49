// gm_dt10: the chat door on Linux. Parses the command line and hands it to the program
// around the door (src/app/), whose exit status is the process's.
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "app/BuildVersion.h"
#include "app/DoorProgram.h"
#include "app/settings/MachineSettings.h"

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "attach") == 0) {
    if (argc != 3) {
      std::cerr << "usage: gm_dt10 attach PATH|DIR\n";
      return 2;
    }
    return app::runAttach(argv[2]);
  }
  if (argc >= 2 && std::strcmp(argv[1], "desk") == 0)
    return app::runDesk(std::vector<std::string>(argv + 2, argv + argc));
  lnx::CommandLine commandLine;
  try {
    commandLine = lnx::parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const std::exception& error) {
    std::cerr << "gm_dt10: " << error.what() << "\nTry gm_dt10 --help.\n";
    return 2;
  }
  if (commandLine.showVersion) {
    std::cout << "gm_dt10 " << app::buildVersion() << '\n';
    return 0;
  }
  if (commandLine.showHelp) {
    std::cout << "gm_dt10 " << app::buildVersion() << '\n' << lnx::usageText();
    return 0;
  }
  return app::runDoorProgram(std::move(commandLine));
}
