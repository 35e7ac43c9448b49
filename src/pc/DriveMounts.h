#pragma once
#include <map>
#include <string>

namespace pc {

// Which host directory stands for the root of each DOS drive, and where the door
// starts: the current drive and the current directory on it ("\" for the root).
struct DriveMounts {
  std::map<char, std::string> roots; // upper-case drive letter -> host directory
  char currentDrive = 'C';
  std::string currentDirectory = "\\"; // DOS path on currentDrive, starting with "\"
};

} // namespace pc
