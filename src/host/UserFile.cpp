/*
 * Reads the caller's record from the user file and works out the minutes available for the day.
 * loadUserRecord checks the record number first; applyDailyReset uses the same number unchecked,
 * so it has to run after it. Both open the file through openUserFile and close it themselves.
 */
#include "host/UserFile.h"

#include <string>

#include "state/EndRequest.h"
#include "state/LittleEndian.h"
#include "state/UserRecord.h"

namespace door {

namespace {

constexpr std::string_view kUserFileName = "userfile.dat";
constexpr std::size_t kMinutesUsedTodayWidth = 2;

bool isUserRecordNumberValid(int32_t recordNumber, int32_t recordCount) {
  return recordNumber >= 1 && recordNumber <= recordCount;
}

// Starts the new day's count in memory and writes just that field back in place.
void resetMinutesUsedToday(Door& door, pc::FileNumber file) {
  UserRecord& user = door.user;
  user.minutesUsedToday = 0;
  // The image is changed along with the field because the two bytes written next are cut from it.
  writeInt16(user.record, kMinutesUsedTodayOffset, 0);
  door.pc.dos.putRecordBytes(file, door.state.userRecordNumber, kMinutesUsedTodayOffset,
                             user.record.substr(kMinutesUsedTodayOffset, kMinutesUsedTodayWidth));
}

} // namespace

OpenedRecordFile openUserFile(Door& door) {
  pc::Dos& dos = door.pc.dos;
  OpenedRecordFile users;
  users.file = dos.open(door.state.dataDir + std::string(kUserFileName), pc::OpenMode::Random,
                        pc::Share::Shared, kUserRecordLength);
  users.recordCount = dos.recordCount(users.file);
  return users;
}

void loadUserRecord(Door& door) {
  const OpenedRecordFile users = openUserFile(door);
  const int32_t recordNumber = door.state.userRecordNumber;
  // A default node record carries user number 0, which fails here and ends the run.
  if (!isUserRecordNumberValid(recordNumber, users.recordCount)) {
    door.pc.dos.close(users.file);
    throw EndRequest{};
  }
  door.user = decodeUserRecord(door.pc.dos.getRecord(users.file, recordNumber));
  door.pc.dos.close(users.file);
}

void applyDailyReset(Door& door, const std::function<void()>& afterRead) {
  pc::Dos& dos = door.pc.dos;
  DoorState& state = door.state;
  const OpenedRecordFile users = openUserFile(door);
  dos.lockRecord(users.file, state.userRecordNumber);
  // Read again under the lock, since another node may have changed the record after loadUserRecord
  // read it.
  door.user = decodeUserRecord(dos.getRecord(users.file, state.userRecordNumber));
  if (afterRead)
    afterRead();
  if (door.user.lastCallDate != state.nodeDate)
    resetMinutesUsedToday(door, users.file);
  // Goes negative when more was used than allowed: 60 daily minutes with 75 used give -15.
  state.minutesAvailable =
      static_cast<int16_t>(door.user.dailyMinutes - door.user.minutesUsedToday);
  dos.unlockRecord(users.file, state.userRecordNumber);
  dos.close(users.file);
}

} // namespace door
