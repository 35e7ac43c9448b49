/*
 * Each call reads the wall clock afresh, breaks it into local time and narrows the fields to the
 * DOS structures' widths; only the flag for a time reading outlasts a call.
 */
#include "linux/os/LinuxClock.h"

#include <time.h>

namespace lnx {
namespace {

struct LocalNow {
  struct tm fields {};
  long nanoseconds = 0;
};

LocalNow localNow() {
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  LocalNow local;
  ::localtime_r(&now.tv_sec, &local.fields);
  local.nanoseconds = now.tv_nsec;
  return local;
}

} // namespace

pc::TimeOfDay LinuxClock::timeOfDay() {
  timeRead_ = true;
  LocalNow now = localNow();
  pc::TimeOfDay time;
  time.hours = static_cast<uint8_t>(now.fields.tm_hour);
  time.minutes = static_cast<uint8_t>(now.fields.tm_min);
  // A leap second (tm_sec 60) is shown as 59, since the DOS clock has no 60.
  time.seconds = static_cast<uint8_t>(now.fields.tm_sec > 59 ? 59 : now.fields.tm_sec);
  // Whole hundredths, rounded down: 999,999,999 ns gives 99, so the result stays below 100.
  time.hundredths = static_cast<uint8_t>(now.nanoseconds / 10'000'000);
  return time;
}

pc::DosDate LinuxClock::date() {
  LocalNow now = localNow();
  pc::DosDate date;
  // struct tm counts years from 1900 and months from 0: 124 and 0 become 2024 and 1.
  date.year = static_cast<uint16_t>(now.fields.tm_year + 1900);
  date.month = static_cast<uint8_t>(now.fields.tm_mon + 1);
  date.day = static_cast<uint8_t>(now.fields.tm_mday);
  return date;
}

} // namespace lnx
