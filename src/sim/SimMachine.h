#pragma once
#include <string>

#include "pc/Dos.h"
#include "pc/DriveMounts.h"
#include "pc/Pc.h"
#include "sim/CapturedScreen.h"
#include "sim/ScriptedKeyboard.h"
#include "sim/SimClock.h"
#include "sim/TempDrive.h"

namespace sim {

// A whole emulated PC for a test: a settable clock, scripted keys, both screens captured
// and a temporary drive C: whose root is the current directory.
struct SimMachine {
  explicit SimMachine(std::string commandTail = "");
  SimMachine(const SimMachine &) = delete;
  SimMachine &operator=(const SimMachine &) = delete;

  static pc::DriveMounts mountsFor(const TempDrive &drive);

  SimClock clock;
  ScriptedKeyboard keyboard;
  CapturedScreen plainScreen;
  CapturedScreen console;
  TempDrive drive;
  pc::Dos dos;
  pc::Pc pc{dos};
};

} // namespace sim
