// DORINFOn.DEF: thirteen lines.
//   1 BBS name                      7 the caller's first name
//   2 sysop's first name            8 the caller's last name
//   3 sysop's last name             9 location
//   4 "COM1" ("COM0" local)        10 emulation (0 ASCII, 1 ANSI, 2 Avatar)
//   5 "57600 BAUD,N,8,1" or a baud 11 security level
//   6 0                            12 minutes left
//                                  13 -1 (FOSSIL in use)
// First and last names are joined by one space; a BBS that puts a whole name on the
// first-name line and leaves the last empty gives that name alone. Line 13 may be absent.
#include "app/dropfile/CallerName.h"
#include "app/dropfile/DropFile.h"
#include "app/dropfile/DropFileLines.h"

namespace lnx {
namespace {

std::string joinedName(const std::string& first, const std::string& last) {
  if (first.empty() || last.empty()) {
    return first + last;
  }
  return first + " " + last;
}

} // namespace

DropFileCall readDorInfo(std::string_view text, int32_t nodeFromName,
                         const DropFileSettings& reading) {
  const DropFileLines lines(text, "DORINFO.DEF");
  DropFileCall call;
  call.kind = DropFileKind::DorInfo;
  call.bbsName = lines.name(1);
  call.sysopName = joinedName(lines.name(2), lines.name(3));
  call.local = lines.comPort(4) == 0;
  call.baud = static_cast<int32_t>(lines.number(5, 0, INT32_MAX));
  call.userName = joinedName(lines.name(7), lines.name(8));
  if (call.userName.empty()) {
    lines.reject(7, "the caller has no name");
  }
  if (reading.properCase) {
    call.userName = properCased(call.userName);
    call.sysopName = properCased(call.sysopName);
  }
  call.ansi = lines.number(10, 0, 2) != 0;
  lines.number(11, INT32_MIN, INT32_MAX);
  call.minutesLeft = static_cast<int32_t>(lines.number(12, INT32_MIN, INT32_MAX));
  call.node = nodeFromName;
  return call;
}

} // namespace lnx
