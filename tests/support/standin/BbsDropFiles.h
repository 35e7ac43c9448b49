#pragma once
// Drop files as each Linux BBS writes them for a native door: the file's name and its
// bytes, line ends, upper-casing and fixed fields as that BBS has them.
#include <string>

namespace standin {

enum class Bbs { Synchronet, Wwiv, Mystic, Enigma };
// DoorSysGap is Synchronet's DOOR.SYS cut to its first 31 lines; DorInfo1 its RBBS form,
// DORINFO1.DEF on every node. DorInfo is each BBS's own DORINFO name.
enum class DropKind { Door32Sys, DoorSys, DoorSysGap, DorInfo, DorInfo1 };

// The call the BBS describes.
struct Call {
  std::string alias = "Night Owl Rider";
  std::string realName = "Pat Doe";
  int minutesLeft = 45;
  int node = 3;
  int userNumber = 7;
  // DOOR32.SYS lines 1 and 2, as the hand-over has them.
  int commType = 2;
  int handle = -1;
};

struct DropFile {
  std::string name; // as the BBS names it in the node's directory
  std::string text;
};

DropFile dropFileFor(Bbs bbs, DropKind kind, const Call& call);

} // namespace standin
