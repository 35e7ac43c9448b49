#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "pc/DriveMounts.h"

namespace pc {

// A DOS path taken apart: the drive and the names below the drive's root, with "." and
// ".." already applied (".." at the root stays at the root, as in DOS).
struct DosPathParts {
  char drive = 'C';
  std::vector<std::string> names;
};

// Splits a DOS path ("X:" optional, "\" or "/" between names, a leading "\" for the
// root, otherwise relative to the current directory of the current drive; other drives
// start at their root). Throws DosError 64 for a name the host cannot carry.
DosPathParts parseDosPath(const DriveMounts& mounts, std::string_view dosPath);

// The host path a DOS path stands for. Each name is matched without regard to case
// against the host directory; a last name that matches nothing is kept as given (so a new
// file can be created). Throws DosError 76 for an unmounted drive or a missing directory.
std::string resolveDosPath(const DriveMounts& mounts, std::string_view dosPath);

// True for the console device "CONS:" (or "CONS"), in any case.
bool isConsoleDevice(std::string_view dosPath);

} // namespace pc
