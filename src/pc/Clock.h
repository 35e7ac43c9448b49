#pragma once
#include <cstdint>

namespace pc {

struct TimeOfDay {
  uint8_t hours = 0;      // 0..23
  uint8_t minutes = 0;    // 0..59
  uint8_t seconds = 0;    // 0..59
  uint8_t hundredths = 0; // 0..99
};

struct DosDate {
  uint16_t year = 1990;
  uint8_t month = 1; // 1..12
  uint8_t day = 1;   // 1..31
};

// The DOS clock: time of day with hundredths, and the date.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual TimeOfDay timeOfDay() = 0;
  virtual DosDate date() = 0;
};

} // namespace pc
