#pragma once
#include <string>

#include "comm/Port.h"
#include "supervision/Watchdog.h"
#include "support/LineDoor.h"

namespace support {

// A call on COM1 through the built-in driver, opened and online, with an hour left.
// While DTR is low (the idle hang-up holds it low on the clock alone) every reading of the
// clock moves it on by a tenth of a second.
struct OnlineCall {
  static constexpr int kStepHundredths = 10;

  OnlineCall() {
    door::openPort(door);
    door.state.online = true;
    clock.whenRead = [this] {
      if (!caller.dtr()) {
        clock.advanceHundredths(kStepHundredths);
        dtrLowHundredths += kStepHundredths;
      }
    };
  }
  OnlineCall(const OnlineCall&) = delete;
  OnlineCall& operator=(const OnlineCall&) = delete;

  void waitWithWatchdogOnce() { door::waitWithWatchdog(door, keySlot); }
  // Caller bytes the door has not read yet, read now.
  std::string callerBytesLeft() {
    std::string bytes;
    while (door::byteWaiting(door) == 1)
      bytes.push_back(static_cast<char>(door::readPortByte(door)));
    return bytes;
  }

  LineDoor line{"channel 1 port=1 flow=on", 1, door::PortKind::Uart};
  door::Door& door = line.door;
  sim::SimClock& clock = line.machine.clock;
  sim::ScriptedKeyboard& keyboard = line.machine.keyboard;
  sim::CallerPeer& caller = line.machine.serial.com(1);
  int dtrLowHundredths = 0;
  int16_t keySlot = door::kNoKey;
};

} // namespace support
