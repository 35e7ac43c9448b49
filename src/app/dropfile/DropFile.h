#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/dropfile/DropFileError.h"
#include "app/settings/DropFileSettings.h"

namespace lnx {

// What a Linux BBS's drop file says about the call the door is run for. DOOR32.SYS,
// DOOR.SYS and DORINFOn.DEF each give part of it; what a file does not give stays empty.
enum class DropFileKind : uint8_t { Door32Sys, DoorSys, DorInfo };

struct DropFileCall {
  DropFileKind kind = DropFileKind::Door32Sys;
  bool local = false;            // comm type 0, "COM0:", "COM0:STDIO", "COM0"
  std::optional<int> commType;   // 0 local, 1 serial, 2 telnet (DOOR32.SYS, DOOR.SYS's
                                 // "COM0:STDIO" and "COM0:SOCKETn")
  std::optional<int> commHandle; // the socket's descriptor, -1: none handed over
  int32_t baud = 0;
  std::string bbsName;
  std::string sysopName; // empty when the file names no sysop (DOOR32.SYS)
  std::string userName;  // the name the BBS shows, as DropFileSettings choose it
  int32_t minutesLeft = 0;
  bool ansi = true;
  std::optional<int16_t> pageLength; // DOOR.SYS only
  int32_t node = 1;
  std::string notice; // a doubt about the file to tell the sysop, empty when none
};

// The kind a file name gives, without regard to case but for a DORINFO's node: DOOR32.SYS,
// DOOR.SYS, DORINFO.DEF or DORINFOx.DEF (x one digit or letter, or two or three
// hexadecimal digits); empty for any other name.
std::optional<DropFileKind> dropFileKindOf(std::string_view fileName);

// The node a DORINFO file's name gives, as each BBS names them: DORINFO.DEF and 1..9 as
// written; 0 is 10 (ENiGMA); a capital letter counts on from 10 (A is 10: Synchronet's
// hexadecimal, the door libraries' letters); a small letter counts on from 11 (ENiGMA: a is
// 11); two or three characters are hexadecimal (Synchronet: DORINFO10.DEF is node 16).
// Empty for a name dropFileKindOf does not take for a DORINFO.
std::optional<int32_t> dorInfoNodeOf(std::string_view fileName);

// The readers: the file's bytes in, the call out. Each throws DropFileError naming the
// line when the text is not that kind of file.
DropFileCall readDoor32Sys(std::string_view text, const DropFileSettings& reading = {});
DropFileCall readDoorSys(std::string_view text, const DropFileSettings& reading = {});
// nodeFromName: the node the file's name gives (DORINFO3.DEF: 3).
DropFileCall readDorInfo(std::string_view text, int32_t nodeFromName = 1,
                         const DropFileSettings& reading = {});

// Reads the drop file at path, its kind told by its name and checked by its content.
// Throws DropFileError when it cannot be read or makes no sense. A node setting overrides
// the node the file gives.
DropFileCall readDropFile(const std::string& path, const DropFileSettings& reading = {});

} // namespace lnx
