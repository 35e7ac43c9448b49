#include "supervision/Watchdog.h"

#include <optional>

#include "comm/Port.h"
#include "supervision/DosClock.h"
#include "supervision/HangUp.h"
#include "supervision/TimeAccounting.h"

namespace door {

namespace {

constexpr char kBell = 7;
constexpr int16_t kIdleHangUpDtrLowSeconds = 1;

constexpr int16_t kCtrlC = 3;
constexpr int16_t kCtrlS = 19;
constexpr int16_t kSpace = ' ';
constexpr int16_t kPauseLower = 'p';
constexpr int16_t kPauseUpper = 'P';

// One key from either side: the caller's first (unless local), else the operator's.
struct Key {
  int16_t code;  // the byte, or the scan code of an extended key
  bool extended; // the operator's keyboard gave 0 and a scan code
};

std::optional<Key> takeOneKey(Door& door) {
  if (!door.state.localMode && byteWaiting(door) == 1)
    return Key{readPortByte(door), false};
  const std::string key = door.pc.dos.readKey();
  if (key.empty())
    return std::nullopt;
  if (key.size() > 1)
    return Key{static_cast<uint8_t>(key[1]), true};
  return Key{static_cast<uint8_t>(key[0]), false};
}

// Counting idle seconds, the bell at half the limit and the limit itself.
struct IdleWatch {
  int32_t limit;
  int32_t half;
  int32_t lastSecond;
  int32_t idleCount = 0;
  bool limitReached = false;

  void pass(Door& door) {
    const int32_t now = secondOfDay(door);
    // Each change of the whole-second clock counts one, however long the pass took.
    if (now != lastSecond) {
      ++idleCount;
      lastSecond = now;
    }
    if (idleCount == half) {
      sendToPort(door, std::string_view(&kBell, 1));
      ++idleCount;
    }
    if (idleCount >= limit)
      limitReached = true;
  }
};

} // namespace

// A key from either side ends the wait while the call is online; its code (an extended
// key's scan code) is left in the slot. The time check clears the slot at the start of
// every pass, so the key is taken after it.
void waitWithWatchdog(Door& door, int16_t& keySlot) {
  DoorState& state = door.state;
  const int32_t limit = door.mainConfig.idleLimit;
  IdleWatch idle{limit, limit / 2, secondOfDay(door)};
  do {
    checkTimeAndCarrier(door, keySlot);
    if (state.online) {
      if (const auto key = takeOneKey(door))
        keySlot = key->code;
    }
    if (!state.localMode && keySlot == kNoKey)
      idle.pass(door);
    giveUpTimeSlice(door);
  } while (keySlot == kNoKey && state.online && !idle.limitReached);
  if (idle.limitReached)
    hangUp(door, kIdleHangUpDtrLowSeconds);
  if (!state.online)
    keySlot = 0;
}

void checkPauseKeys(Door& door) {
  checkCarrier(door);
  if (!door.state.online)
    return;
  const auto key = takeOneKey(door);
  if (!key || key->extended)
    return;
  switch (key->code) {
  case kCtrlC:
  case kSpace:
    door.state.pageLineCount = 0;
    break;
  case kCtrlS:
  case kPauseLower:
  case kPauseUpper: {
    int16_t keySlot = key->code;
    waitWithWatchdog(door, keySlot);
    break;
  }
  default:
    break;
  }
}

} // namespace door
