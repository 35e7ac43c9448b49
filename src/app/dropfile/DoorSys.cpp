// DOOR.SYS: 52 lines in its full form; the door reads
//    1 "COM1:" ("COM0:" local)    19 minutes left this call
//    2 baud                       20 "GR" ANSI, "NG" plain, "7E" seven-bit plain
//    4 node                       21 page length
//   10 the caller's name          35 the sysop's name
//                                 36 the caller's alias
// Older BBSes write only the first 20 or 31 lines: the lines past 19 are used when they
// are there (no page length, no sysop's name, no alias otherwise).
#include "app/dropfile/DropFile.h"
#include "app/dropfile/DropFileLines.h"

namespace lnx {

DropFileCall readDoorSys(std::string_view text) {
  const DropFileLines lines(text, "DOOR.SYS");
  DropFileCall call;
  call.kind = DropFileKind::DoorSys;
  call.local = lines.comPort(1) == 0;
  call.baud = static_cast<int32_t>(lines.number(2, 0, INT32_MAX));
  call.node = static_cast<int32_t>(lines.number(4, 0, INT32_MAX));
  const std::string realName = lines.name(10);
  call.minutesLeft = static_cast<int32_t>(lines.number(19, INT32_MIN, INT32_MAX));
  if (lines.has(20)) {
    const std::string& graphics = lines.text(20);
    if (graphics != "GR" && graphics != "NG" && graphics != "7E") {
      lines.reject(20, "expected GR, NG or 7E, not " + lines.quoted(20));
    }
    call.ansi = graphics == "GR";
  }
  if (lines.has(21)) {
    call.pageLength = static_cast<int16_t>(lines.number(21, 0, INT16_MAX));
  }
  if (lines.has(35)) {
    call.sysopName = lines.name(35);
  }
  const std::string alias = lines.has(36) ? lines.name(36) : std::string();
  call.userName = alias.empty() ? realName : alias;
  if (call.userName.empty()) {
    lines.reject(10, "the caller has no name");
  }
  return call;
}

} // namespace lnx
