#pragma once

namespace door {

// Thrown by a routine below the chat that must end the run (a caller with no record):
// only the top of the door ends it, through its one way out.
struct EndRequest {};

} // namespace door
