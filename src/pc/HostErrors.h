#pragma once
#include <cstdint>
#include <string_view>

#include "pc/DosError.h"

namespace pc {

// The door's failure number for a host errno.
int16_t failureForErrno(int error);

// A DosError for a failed host call: the failure number of `error`, and a message that
// names the operation, the DOS name and the host's reason.
DosError hostError(std::string_view operation, std::string_view dosName, int error);

} // namespace pc
