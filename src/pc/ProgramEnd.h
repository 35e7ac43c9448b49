#pragma once

namespace pc {

// Thrown by Dos::terminate: the program has ended with this exit status. The entry
// point catches it, so that every way out unwinds and restores what it changed.
struct ProgramEnd {
  int status = 0;
};

} // namespace pc
