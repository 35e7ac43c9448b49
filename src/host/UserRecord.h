#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace door {

constexpr uint16_t kUserRecordLength = 1048;
constexpr uint16_t kMinutesUsedTodayOffset = 383;

// One caller's record in userfile.dat. `record` keeps all 1048 bytes, so that the
// bytes the door does not use are carried unchanged.
struct UserRecord {
  std::string record = std::string(kUserRecordLength, '\0');
  std::string userName = std::string(40, '\0');    // offset 0
  int16_t pageLength = 0;                          // offset 335 (odd)
  std::string lastCallDate = std::string(6, '\0'); // offset 375
  int16_t dailyMinutes = 0;                        // offset 381 (odd)
  int16_t minutesUsedToday = 0;                    // offset 383 (odd)
  int16_t graphicsMode = 0;                        // offset 393 (odd)
  uint8_t color1 = 0;                              // offset 400
};

UserRecord decodeUserRecord(std::string_view record);
std::string encodeUserRecord(const UserRecord &user);

} // namespace door
