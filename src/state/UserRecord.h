#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace door {

// The 16-bit fields lie at odd offsets; the record has no alignment.
constexpr uint16_t kUserRecordLength = 1048;
constexpr uint16_t kUserNameOffset = 0;
constexpr uint16_t kUserNameWidth = 40;
constexpr uint16_t kPageLengthOffset = 335;
constexpr uint16_t kLastCallDateOffset = 375;
constexpr uint16_t kLastCallDateWidth = 6;
constexpr uint16_t kDailyMinutesOffset = 381;
constexpr uint16_t kMinutesUsedTodayOffset = 383;
constexpr uint16_t kGraphicsModeOffset = 393;
constexpr uint16_t kColor1Offset = 400;
static_assert(kUserRecordLength == 1048);
static_assert(kColor1Offset + 1 <= kUserRecordLength);

// One caller's record in userfile.dat. `record` keeps all 1048 bytes, so that the
// bytes the door does not use are carried unchanged.
struct UserRecord {
  std::string record = std::string(kUserRecordLength, '\0');
  std::string userName = std::string(kUserNameWidth, '\0');         // offset 0
  int16_t pageLength = 0;                                           // offset 335 (odd)
  std::string lastCallDate = std::string(kLastCallDateWidth, '\0'); // offset 375
  int16_t dailyMinutes = 0;                                         // offset 381 (odd)
  int16_t minutesUsedToday = 0;                                     // offset 383 (odd)
  int16_t graphicsMode = 0;                                         // offset 393 (odd)
  uint8_t color1 = 0;                                               // offset 400
};

// Missing bytes of a short record read as zero.
UserRecord decodeUserRecord(std::string_view record);
// The record with the fields written back at their offsets (other bytes unchanged).
std::string encodeUserRecord(const UserRecord& user);

} // namespace door
