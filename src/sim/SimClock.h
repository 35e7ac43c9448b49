#pragma once
#include <cstdint>
#include <functional>

#include "pc/Clock.h"

namespace sim {

// A DOS clock that moves only when a test says so. Advancing past midnight rolls the date.
class SimClock : public pc::Clock {
 public:
  pc::TimeOfDay timeOfDay() override {
    if (whenRead)
      whenRead();
    return time_;
  }
  pc::DosDate date() override { return date_; }

  void set(uint8_t hours, uint8_t minutes, uint8_t seconds = 0, uint8_t hundredths = 0);
  void setDate(uint16_t year, uint8_t month, uint8_t day);
  void advanceSeconds(uint32_t seconds);
  void advanceHundredths(uint32_t hundredths);

  // Called before each reading of the time, so a test can move the clock while the door
  // waits on it alone (a busy delay): no threads, no sleeps.
  std::function<void()> whenRead;

 private:
  void nextDay();

  pc::TimeOfDay time_{};
  pc::DosDate date_{};
};

} // namespace sim
