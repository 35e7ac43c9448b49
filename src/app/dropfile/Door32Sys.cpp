// DOOR32.SYS: eleven lines.
//   1 comm type (0 local, 1 serial, 2 telnet)   7 alias
//   2 comm or socket handle (-1: none)          8 security level
//   3 baud                                      9 minutes left (WWIV: seconds)
//   4 BBS name                                 10 emulation (0 ASCII, 1 ANSI, 2 Avatar,
//   5 user record number                           3 RIP, 4 max)
//   6 real name                                11 node
// Lines 10 and 11 are taken as ANSI and node 1 when a BBS leaves them out; the rest must
// be there.
#include "app/dropfile/CallerName.h"
#include "app/dropfile/DropFile.h"
#include "app/dropfile/DropFileLines.h"

namespace lnx {
namespace {

constexpr int32_t kMinutesInADay = 24 * 60;
constexpr int32_t kSecondsInAMinute = 60;

std::string chosenName(const std::string& realName, const std::string& alias,
                       const DropFileSettings& reading) {
  if (reading.name == DropFileName::Real)
    return realName.empty() ? alias : realName;
  return alias.empty() ? realName : alias;
}

} // namespace

DropFileCall readDoor32Sys(std::string_view text, const DropFileSettings& reading) {
  const DropFileLines lines(text, "DOOR32.SYS");
  DropFileCall call;
  call.kind = DropFileKind::Door32Sys;
  call.commType = static_cast<int>(lines.number(1, 0, 2));
  call.local = *call.commType == 0;
  call.commHandle = static_cast<int>(lines.number(2, -1, INT32_MAX));
  call.baud = static_cast<int32_t>(lines.number(3, 0, INT32_MAX));
  call.bbsName = lines.name(4);
  lines.number(5, INT32_MIN, INT32_MAX);
  call.userName = chosenName(lines.name(6), lines.name(7), reading);
  if (call.userName.empty()) {
    lines.reject(7, "the caller has neither a real name (line 6) nor an alias");
  }
  if (reading.properCase) {
    call.userName = properCased(call.userName);
  }
  lines.number(8, INT32_MIN, INT32_MAX);
  const int32_t timeLeft = static_cast<int32_t>(lines.number(9, INT32_MIN, INT32_MAX));
  call.minutesLeft = reading.timeInSeconds ? timeLeft / kSecondsInAMinute : timeLeft;
  if (!reading.timeInSeconds && timeLeft > kMinutesInADay) {
    call.notice = "DOOR32.SYS line 9: " + std::to_string(timeLeft) +
                  " minutes left is more than a day; if the BBS writes seconds there (WWIV "
                  "does), set dropfile-time seconds";
  }
  // Avatar, RIP, "max" and any later terminal all take ANSI.
  call.ansi = !lines.has(10) || lines.number(10, 0, INT32_MAX) != 0;
  call.node = lines.has(11) ? static_cast<int32_t>(lines.number(11, 0, INT32_MAX)) : 1;
  return call;
}

} // namespace lnx
