/*
 * Joins the fields of a sample call into the text of a drop file, with crlfLines ending every
 * line, the last included, in CR LF.
 */
#include "support/DropFileText.h"

namespace dropfiletext {

std::string crlfLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines)
    text += line + "\r\n";
  return text;
}

std::string door32SysText(const Door32Sys& file) {
  return crlfLines({file.commType, file.handle, file.baud, file.bbsName, file.userNumber,
                    file.realName, file.alias, file.securityLevel, file.minutesLeft, file.emulation,
                    file.node});
}

std::string doorSysText(const DoorSys& file) {
  std::vector<std::string> lines(52, "0");
  lines[0] = file.comPort;
  lines[1] = file.baud;
  lines[3] = file.node;
  lines[9] = file.callerName;
  lines[18] = file.minutesLeft;
  lines[19] = file.graphics;
  lines[20] = file.pageLength;
  lines[34] = file.sysopName;
  lines[35] = "";
  // Cutting comes last: a lineCount of 20 keeps graphics at index 19 but drops the page length and
  // sysop name.
  lines.resize(file.lineCount);
  return crlfLines(lines);
}

std::string dorInfoText(const DorInfo& file) {
  return crlfLines({file.bbsName, file.sysopFirstName, file.sysopLastName, file.comPort, file.baud,
                    "0", file.callerFirstName, file.callerLastName, file.location, file.emulation,
                    file.securityLevel, file.minutesLeft, "-1"});
}

} // namespace dropfiletext
