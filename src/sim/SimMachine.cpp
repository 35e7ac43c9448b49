#include "sim/SimMachine.h"

#include <utility>

namespace sim {

SimMachine::SimMachine(std::string commandTail)
    : dos(mountsFor(drive), clock, keyboard, plainScreen, console, std::move(commandTail)) {}

pc::DriveMounts SimMachine::mountsFor(const TempDrive &drive) {
  pc::DriveMounts mounts;
  mounts.roots['C'] = drive.path();
  mounts.currentDrive = 'C';
  mounts.currentDirectory = "\\";
  return mounts;
}

} // namespace sim
