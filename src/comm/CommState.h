#pragma once

namespace door {

// The caller's line: the built-in driver's state and the access method in use.
struct CommState {};

} // namespace door
