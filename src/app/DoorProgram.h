// The Linux program around the door: a parsed command line in, the process's exit status
// out. It builds the host's view of a drop file's call, attaches the emulated PC to this
// machine, runs the door, and tells the sysop what can be changed when the door ends for
// a reason it reports only by number.
#pragma once
#include <string>
#include <vector>

#include "app/settings/MachineSettings.h"

namespace app {

// Runs the door as the command line asks; the exit status (2: refused before any caller
// was answered, 1: the machine could not be built).
int runDoorProgram(lnx::CommandLine commandLine);

// `gm_dt10 attach PATH`: the sysop's side of a console served on a socket; a directory
// lists its nodes and attaches to the one chosen.
int runAttach(const std::string& socketPath);

// `gm_dt10 desk ...`: the sysop's desk (app/desk/RunDesk.h).
int runDesk(const std::vector<std::string>& args);

} // namespace app
