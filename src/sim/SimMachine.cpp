/*
 * Builds a simulated machine around a temporary drive mounted as C:, either its own or one passed
 * in, and ties keyboard reads to the serial side as passes of the door's loop.
 */
#include "sim/SimMachine.h"

#include <utility>

namespace sim {

SimMachine::SimMachine(std::string commandTail, pc::Int14Driver driver)
    : ownDrive_(std::make_unique<TempDrive>()), drive(*ownDrive_),
      dos(mountsFor(drive), clock, keyboard, plainScreen, console, std::move(commandTail)),
      serial(driver) {
  // The callback captures this, so it is valid only while the machine stays at its address.
  keyboard.onRead = [this] { serial.loopPassed(); };
}

SimMachine::SimMachine(const TempDrive& sharedDrive, std::string commandTail,
                       pc::Int14Driver driver)
    : drive(sharedDrive),
      dos(mountsFor(drive), clock, keyboard, plainScreen, console, std::move(commandTail)),
      serial(driver) {
  keyboard.onRead = [this] { serial.loopPassed(); };
}

pc::DriveMounts SimMachine::mountsFor(const TempDrive& drive) {
  pc::DriveMounts mounts;
  mounts.roots['C'] = drive.path();
  // The door starts in the root of C:, the defaults of DriveMounts.
  return mounts;
}

} // namespace sim
