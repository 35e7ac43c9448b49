#pragma once
// Drop files as a BBS writes them, CR LF after every line, for the tests that read them and
// the tests that hand them to the door. Every field is text, so that a test can write one
// that makes no sense; the defaults describe one sample call per format.
#include <cstddef>
#include <string>
#include <vector>

namespace dropfiletext {

std::string crlfLines(const std::vector<std::string>& lines);

// DOOR32.SYS: its eleven lines in order.
struct Door32Sys {
  std::string commType = "2"; // 0 local, 1 serial, 2 telnet
  std::string handle = "5";   // the comm or socket handle, -1 for none
  std::string baud = "38400";
  std::string bbsName = "Mystic BBS v1.12";
  std::string userNumber = "17";
  std::string realName = "Carol Caller";
  std::string alias = "Carol";
  std::string securityLevel = "20";
  std::string minutesLeft = "45";
  std::string emulation = "1"; // 0 ASCII, 1 ANSI, 2 Avatar
  std::string node = "3";
};
std::string door32SysText(const Door32Sys& file = {});

// DOOR.SYS: "0" on each line the door does not read, and the alias (line 36) empty.
struct DoorSys {
  std::string comPort = "COM1:";         // line 1
  std::string baud = "19200";            // line 2
  std::string node = "2";                // line 4
  std::string callerName = "Dan Dialer"; // line 10
  std::string minutesLeft = "33";        // line 19
  std::string graphics = "NG";           // line 20: GR is ANSI
  std::string pageLength = "22";         // line 21
  std::string sysopName = "Quinn Sysop"; // line 35
  std::size_t lineCount = 52;            // older BBSes write only the first 20 or 31
};
std::string doorSysText(const DoorSys& file = {});

// DORINFOn.DEF: its thirteen lines, line 6 "0" and line 13 "-1" (a FOSSIL in use).
struct DorInfo {
  std::string bbsName = "Night Owl BBS";
  std::string sysopFirstName = "Quinn";
  std::string sysopLastName = "Sysop";
  std::string comPort = "COM1";
  std::string baud = "57600 BAUD,N,8,1";
  std::string callerFirstName = "Erin";
  std::string callerLastName = "Early";
  std::string location = "Springfield";
  std::string emulation = "2"; // 0 ASCII, 1 ANSI, 2 Avatar
  std::string securityLevel = "30";
  std::string minutesLeft = "12";
};
std::string dorInfoText(const DorInfo& file = {});

} // namespace dropfiletext
