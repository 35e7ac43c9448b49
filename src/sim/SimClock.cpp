/*
 * Keeps a date and a time of day that move only on request. An advance takes whole days off first,
 * each through nextDay, then adds the rest to the time as hundredths since midnight and splits the
 * sum back into fields.
 */
#include "sim/SimClock.h"

namespace sim {
namespace {

constexpr uint32_t kHundredthsPerDay = 24u * 60u * 60u * 100u;

uint32_t hundredthsOfDay(const pc::TimeOfDay& t) {
  return ((t.hours * 60u + t.minutes) * 60u + t.seconds) * 100u + t.hundredths;
}

pc::TimeOfDay timeFromHundredths(uint32_t h) {
  pc::TimeOfDay t;
  t.hundredths = static_cast<uint8_t>(h % 100);
  h /= 100;
  t.seconds = static_cast<uint8_t>(h % 60);
  h /= 60;
  t.minutes = static_cast<uint8_t>(h % 60);
  t.hours = static_cast<uint8_t>(h / 60);
  return t;
}

bool isLeapYear(uint16_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

uint8_t daysInMonth(uint16_t year, uint8_t month) {
  static constexpr uint8_t kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && isLeapYear(year)) {
    return 29;
  }
  return kDays[(month - 1) % 12];
}

} // namespace

void SimClock::set(uint8_t hours, uint8_t minutes, uint8_t seconds, uint8_t hundredths) {
  time_ = {hours, minutes, seconds, hundredths};
}

void SimClock::setDate(uint16_t year, uint8_t month, uint8_t day) { date_ = {year, month, day}; }

void SimClock::advanceSeconds(uint32_t seconds) {
  // In whole days first, so that a large step cannot overflow the hundredths.
  for (; seconds >= 86400u; seconds -= 86400u) {
    nextDay();
  }
  // Less than a day is left, so the product is at most 8,639,900.
  advanceHundredths(seconds * 100u);
}

void SimClock::advanceHundredths(uint32_t hundredths) {
  for (; hundredths >= kHundredthsPerDay; hundredths -= kHundredthsPerDay) {
    nextDay();
  }
  uint32_t now = hundredthsOfDay(time_) + hundredths;
  // With a valid time both parts are under a day, so one rollover is enough: 23:59:59.50 plus 100
  // hundredths is 8,640,050, which becomes 00:00:00.50 on the next date.
  if (now >= kHundredthsPerDay) {
    now -= kHundredthsPerDay;
    nextDay();
  }
  time_ = timeFromHundredths(now);
}

void SimClock::nextDay() {
  // 28 February steps to the 29th in 2024, but to 1 March in 2023.
  if (date_.day < daysInMonth(date_.year, date_.month)) {
    ++date_.day;
    return;
  }
  date_.day = 1;
  if (date_.month < 12) {
    ++date_.month;
    return;
  }
  date_.month = 1;
  ++date_.year;
}

} // namespace sim
