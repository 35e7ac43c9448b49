#pragma once
#include <cstdint>
#include <string>

namespace door {

// Which error trap catches a failure at this stage of the run.
enum class Trap { None, Config, General };

// The failure a trap reported, kept for the program that runs the door to explain.
struct TrappedFailure {
  Trap trap = Trap::None;
  int16_t number = 0;
  std::string detail; // what failed, in the platform's words
};

} // namespace door
