#pragma once
#include <cstdint>
#include <optional>

#include "linux/wait/PollSet.h"
#include "pc/Line.h"

namespace lnx {

// A line on this machine: the emulated PC's Line, and the part the machine's wait drives.
// Only the wait touches the descriptors: before it the line says what to watch (its
// descriptor readable while its receive queue has room, writable while its send queue
// holds bytes, the peer's hang-up), after it the line reads, writes and notes a hang-up.
// Everything the devices call stays in memory.
class LinuxLine : public pc::Line {
 public:
  // Adds what this line waits for to the wait's set.
  virtual void watch(PollSet& set) = 0;
  // After every wait and every look without waiting, with the set watch() filled.
  virtual void ready(const PollSet& set) = 0;
  // When the line needs the door to look again though nothing arrives (steady clock,
  // microseconds); none by default.
  virtual std::optional<uint64_t> wakeAtMicroseconds() const { return std::nullopt; }
};

} // namespace lnx
