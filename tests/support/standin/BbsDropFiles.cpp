/*
 * Builds the name and contents of the drop file that a given BBS would leave for a door, from one
 * description of the call. dropFileFor picks the BBS, whose function then picks the format by kind
 * and returns the file name with its text; nothing is written to disk here. The BBS functions
 * share the line builders but differ in line ends, the case of file names, which name goes on
 * which line, and which values of the call they replace with fixed ones. Those differences are the
 * point, so a change to a shared helper reaches several of them at once.
 */
#include "support/standin/BbsDropFiles.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <vector>

namespace standin {
namespace {

// Every line gets the end, the last one too, so an empty last line still shows in the file as a
// line end.
std::string joined(const std::vector<std::string>& lines, const char* end) {
  std::string text;
  for (const std::string& line : lines)
    text += line + end;
  return text;
}

std::string upper(std::string text) {
  // The cast to unsigned char is needed because toupper is undefined for negative values, which a
  // plain char above 127 may be.
  for (char& c : text)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Splits at the first blank only: "Ann B Lee" gives "Ann" and "B Lee". A name without a blank is
// all first word, and the rest is empty.
std::string firstWord(const std::string& name) { return name.substr(0, name.find(' ')); }
std::string afterFirstWord(const std::string& name) {
  const auto space = name.find(' ');
  return space == std::string::npos ? std::string() : name.substr(space + 1);
}

// DOOR.SYS's 52 lines; the fields no door reads hold plausible values.
std::vector<std::string> doorSysLines(const std::string& comPort, int node, const std::string& name,
                                      int minutes, const std::string& handle) {
  std::vector<std::string> lines(52, "0");
  lines[0] = comPort;
  lines[1] = "38400";
  lines[2] = "8";
  lines[3] = std::to_string(node);
  lines[4] = "38400";
  for (int i = 5; i < 9; ++i)
    lines[i] = "Y";
  lines[9] = name;
  lines[10] = "Anywhere";
  lines[14] = "50";
  lines[17] = std::to_string(minutes * 60);
  lines[18] = std::to_string(minutes);
  lines[19] = "GR";
  lines[20] = "24";
  lines[21] = "N";
  lines[34] = "Quinn Sysop";
  lines[35] = handle;
  return lines;
}

std::string hexNode(int node) {
  // DORINFO%X.DEF: the node in upper-case hexadecimal.
  char digits[16];
  // Node 26 gives "1A" and so DORINFO1A.DEF; up to node 9 the result looks the same as decimal.
  std::snprintf(digits, sizeof digits, "%X", static_cast<unsigned>(node));
  return digits;
}

// One character stands for the node: 1 to 9 as they are, 10 as 0, then lower-case letters, so 11
// gives "a" and 36 gives "z". Node 10 needs its own case, since it fits neither the digits nor the
// letter formula.
std::string enigmaDorInfoName(int node) {
  if (node == 10)
    return "DORINFO0.DEF";
  if (node < 10)
    return "DORINFO" + std::to_string(node) + ".DEF";
  return std::string("DORINFO") + static_cast<char>('a' + (node - 11)) + ".DEF";
}

DropFile synchronet(DropKind kind, const Call& call) {
  switch (kind) {
  case DropKind::Door32Sys:
    return {"DOOR32.SYS", joined({std::to_string(call.commType), std::to_string(call.handle),
                                  "38400", "Synchronet BBS for Linux  Version 3.22a",
                                  std::to_string(call.userNumber), call.realName, call.alias, "50",
                                  std::to_string(call.minutesLeft), "1", std::to_string(call.node)},
                                 "\n")};
  case DropKind::DoorSys:
  case DropKind::DoorSysGap: {
    // Line 1 names the node's COM port on a remote call, line 36 the 8-character handle.
    std::vector<std::string> lines =
        doorSysLines("COM1:", call.node, call.alias, call.minutesLeft, call.alias.substr(0, 8));
    if (kind == DropKind::DoorSysGap)
      std::fill(lines.begin() + 31, lines.end(), std::string());
    return {"DOOR.SYS", joined(lines, "\n")};
  }
  case DropKind::DorInfo:
  case DropKind::DorInfo1:
    // DORINFO%X.DEF (or DORINFO1.DEF on every node): 12 lines, the whole file upper-cased.
    return {kind == DropKind::DorInfo ? "DORINFO" + hexNode(call.node) + ".DEF" : "DORINFO1.DEF",
            upper(joined({"Stand-in Synchronet", "Quinn", "Sysop", "COM1", "38400 BAUD,N,8,1", "0",
                          firstWord(call.alias), afterFirstWord(call.alias), "Anywhere", "1", "50",
                          std::to_string(call.minutesLeft)},
                         "\n"))};
  }
  // Reached only by a kind outside the enumerators handled above; the result is then a default
  // DropFile.
  return {};
}

DropFile wwiv(DropKind kind, const Call& call) {
  // WWIV keeps handles in capitals.
  const std::string handle = upper(call.alias);
  switch (kind) {
  case DropKind::Door32Sys:
    // Comm type always 0 on Linux, line 9 in seconds; LF line ends.
    return {"door32.sys",
            joined({"0", std::to_string(call.handle), "38400", "WWIV 5.9.0",
                    std::to_string(call.userNumber), call.realName, handle, "50",
                    std::to_string(call.minutesLeft * 60), "1", std::to_string(call.node)},
                   "\n")};
  // Both DOOR.SYS kinds give the same full file here; only synchronet() makes the one with the
  // emptied lines.
  case DropKind::DoorSys:
  case DropKind::DoorSysGap: {
    // CR LF; line 1 "COM1" with no colon on a remote call, lines 10 and 13 the real name,
    // line 36 the handle.
    std::vector<std::string> lines =
        doorSysLines("COM1", call.node, call.realName, call.minutesLeft, handle);
    lines[12] = call.realName;
    return {"door.sys", joined(lines, "\r\n")};
  }
  case DropKind::DorInfo:
  case DropKind::DorInfo1:
    // CR LF, 12 lines: the sysop's whole name on line 2, the handle whole on line 7 and
    // line 8 empty.
    return {"dorinfo1.def",
            joined({"WWIV", "Quinn Sysop", "", "COM1", "38400 BAUD,N,8,1", "0", handle, "",
                    "Anywhere, XX", "1", "50", std::to_string(call.minutesLeft)},
                   "\r\n")};
  }
  return {};
}

DropFile mystic(DropKind kind, const Call& call) {
  switch (kind) {
  case DropKind::Door32Sys:
    // Comm type 2 and handle 1 are fixed, so commType and handle of the call have no effect on
    // this file.
    return {"DOOR32.SYS", joined({"2", "1", "38400", "Mystic BBS v1.12 A49",
                                  std::to_string(call.userNumber), call.realName, call.alias, "50",
                                  std::to_string(call.minutesLeft), "1", std::to_string(call.node)},
                                 "\r\n")};
  case DropKind::DoorSys:
  case DropKind::DoorSysGap:
    return {
        "DOOR.SYS",
        joined(doorSysLines("COM1:", call.node, call.alias, call.minutesLeft, call.alias), "\r\n")};
  case DropKind::DorInfo:
  case DropKind::DorInfo1:
    // 13 lines, one more than the Synchronet and WWIV versions: a "-1" follows the minutes.
    return {"DORINFO1.DEF", joined({"Mystic", "Quinn", "Sysop", "COM1", "38400 BAUD,N,8,1", "0",
                                    firstWord(call.alias), afterFirstWord(call.alias), "Anywhere",
                                    "1", "50", std::to_string(call.minutesLeft), "-1"},
                                   "\r\n")};
  }
  return {};
}

// minutesLeft is not used in any of the three formats, so a test can't set the time left through
// the call for this BBS.
DropFile enigma(DropKind kind, const Call& call) {
  switch (kind) {
  case DropKind::Door32Sys:
    // A fixed 546 minutes; handle -1 in socket mode.
    return {"door32.sys",
            joined({std::to_string(call.commType), std::to_string(call.handle), "115200",
                    "Stand-in ENiGMA", std::to_string(call.userNumber), call.realName, call.alias,
                    "50", "546", "1", std::to_string(call.node)},
                   "\r\n")};
  case DropKind::DoorSys:
  case DropKind::DoorSysGap:
    // Line 10 the real name, line 36 the alias, a fixed 256 minutes.
    return {"DOOR.SYS",
            joined(doorSysLines("COM1:", call.node, call.realName, 256, call.alias), "\r\n")};
  case DropKind::DorInfo:
  case DropKind::DorInfo1:
    // Both name lines hold the first word of the alias, as do the sysop's.
    return {
        enigmaDorInfoName(call.node),
        joined({"Stand-in ENiGMA", "Quinn", "Quinn", "COM1", "57600", "0", firstWord(call.alias),
                firstWord(call.alias), "Anywhere", "2", "50", "546", "-1"},
               "\r\n")};
  }
  return {};
}

} // namespace

// The name comes back in the case that BBS uses, such as "DOOR32.SYS" or "door32.sys", which are
// two different files on a case-sensitive file system. Callers should take the name from the
// result and not assume it.
DropFile dropFileFor(Bbs bbs, DropKind kind, const Call& call) {
  switch (bbs) {
  case Bbs::Synchronet:
    return synchronet(kind, call);
  case Bbs::Wwiv:
    return wwiv(kind, call);
  case Bbs::Mystic:
    return mystic(kind, call);
  case Bbs::Enigma:
    return enigma(kind, call);
  }
  return {};
}

} // namespace standin
