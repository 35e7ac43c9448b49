#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/dropfile/DropFileError.h"

namespace lnx {

// What a Linux BBS's drop file says about the call the door is run for. DOOR32.SYS,
// DOOR.SYS and DORINFOn.DEF each give part of it; what a file does not give stays empty.
enum class DropFileKind : uint8_t { Door32Sys, DoorSys, DorInfo };

struct DropFileCall {
  DropFileKind kind = DropFileKind::Door32Sys;
  bool local = false;            // comm type 0, "COM0:", "COM0"
  std::optional<int> commType;   // DOOR32.SYS: 0 local, 1 serial, 2 telnet
  std::optional<int> commHandle; // DOOR32.SYS: the socket's descriptor, -1: none handed over
  int32_t baud = 0;
  std::string bbsName;
  std::string sysopName; // empty when the file names no sysop (DOOR32.SYS)
  std::string userName;  // the name the BBS shows: the alias when given, else the real name
  int32_t minutesLeft = 0;
  bool ansi = true;
  std::optional<int16_t> pageLength; // DOOR.SYS only
  int32_t node = 1;
};

// The kind a file name gives, without regard to case: DOOR32.SYS, DOOR.SYS, DORINFO.DEF or
// DORINFOx.DEF (x one digit or letter); empty for any other name.
std::optional<DropFileKind> dropFileKindOf(std::string_view fileName);

// The readers: the file's bytes in, the call out. Each throws DropFileError naming the
// line when the text is not that kind of file.
DropFileCall readDoor32Sys(std::string_view text);
DropFileCall readDoorSys(std::string_view text);
// nodeFromName: the node the file's name gives (DORINFO3.DEF: 3).
DropFileCall readDorInfo(std::string_view text, int32_t nodeFromName = 1);

// Reads the drop file at path, its kind told by its name and checked by its content.
// Throws DropFileError when it cannot be read or makes no sense.
DropFileCall readDropFile(const std::string& path);

} // namespace lnx
