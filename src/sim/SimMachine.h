#pragma once
#include <memory>
#include <string>

#include "pc/Dos.h"
#include "pc/DriveMounts.h"
#include "pc/Pc.h"
#include "sim/CapturedScreen.h"
#include "sim/ScriptedKeyboard.h"
#include "sim/SimClock.h"
#include "sim/SimSerial.h"
#include "sim/TempDrive.h"

namespace sim {

// A whole emulated PC for a test: a settable clock, scripted keys, both screens captured
// a temporary drive C: whose root is the current directory, and the serial side with the
// INT 14h driver chosen.
struct SimMachine {
  explicit SimMachine(std::string commandTail = "", pc::Int14Driver driver = pc::Int14Driver::None);
  // A machine on a drive its caller made and keeps: a fuzzer clears one drive between
  // machines instead of making and removing a directory for each.
  SimMachine(const TempDrive& sharedDrive, std::string commandTail,
             pc::Int14Driver driver = pc::Int14Driver::None);
  SimMachine(const SimMachine&) = delete;
  SimMachine& operator=(const SimMachine&) = delete;

  static pc::DriveMounts mountsFor(const TempDrive& drive);

 private:
  std::unique_ptr<TempDrive> ownDrive_; // empty on a shared drive

 public:
  SimClock clock;
  ScriptedKeyboard keyboard;
  CapturedScreen plainScreen;
  CapturedScreen console;
  const TempDrive& drive;
  pc::Dos dos;
  SimSerial serial;
  pc::Pc pc{dos, serial.cpu, serial.io};
};

} // namespace sim
