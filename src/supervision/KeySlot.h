#pragma once
#include <cstdint>

namespace door {

// A key slot holds the code of the key that ends a wait (an extended key's scan code),
// this while no key has come, and 0 once the call has ended.
constexpr int16_t kNoKey = -1;

} // namespace door
