#pragma once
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
  SimMachine(const SimMachine&) = delete;
  SimMachine& operator=(const SimMachine&) = delete;

  static pc::DriveMounts mountsFor(const TempDrive& drive);

  SimClock clock;
  ScriptedKeyboard keyboard;
  CapturedScreen plainScreen;
  CapturedScreen console;
  TempDrive drive;
  pc::Dos dos;
  SimSerial serial;
  pc::Pc pc{dos, serial.cpu, serial.io};
};

} // namespace sim
