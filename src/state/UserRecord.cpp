/*
 * Converts between a caller's stored record and its decoded fields. Both directions use the same
 * offsets, so a field added to one must be added to the other or its changes are lost.
 */
#include "state/UserRecord.h"

#include "state/LittleEndian.h"

namespace door {

// Texts keep their full stored width, padding included, so comparisons must allow for trailing
// bytes.
UserRecord decodeUserRecord(std::string_view record) {
  UserRecord user;
  user.record = recordImage(record, kUserRecordLength);
  user.userName = readText(user.record, kUserNameOffset, kUserNameWidth);
  user.pageLength = readInt16(user.record, kPageLengthOffset);
  user.lastCallDate = readText(user.record, kLastCallDateOffset, kLastCallDateWidth);
  user.dailyMinutes = readInt16(user.record, kDailyMinutesOffset);
  user.minutesUsedToday = readInt16(user.record, kMinutesUsedTodayOffset);
  user.graphicsMode = readInt16(user.record, kGraphicsModeOffset);
  user.color1 = readByte(user.record, kColor1Offset);
  return user;
}

// Works on a copy, leaving user.record with the old bytes. A name shorter than 40 bytes is filled
// with spaces.
std::string encodeUserRecord(const UserRecord& user) {
  std::string record = recordImage(user.record, kUserRecordLength);
  writeText(record, kUserNameOffset, kUserNameWidth, user.userName);
  writeInt16(record, kPageLengthOffset, user.pageLength);
  writeText(record, kLastCallDateOffset, kLastCallDateWidth, user.lastCallDate);
  writeInt16(record, kDailyMinutesOffset, user.dailyMinutes);
  writeInt16(record, kMinutesUsedTodayOffset, user.minutesUsedToday);
  writeInt16(record, kGraphicsModeOffset, user.graphicsMode);
  writeByte(record, kColor1Offset, user.color1);
  return record;
}

} // namespace door
