#pragma once
#include <cstdint>

#include "pc/Dos.h"

namespace door {

// A host record file left open for its caller, who closes it, and how many whole records
// it held when it was opened. The count stays 32-bit: a 16-bit one would overflow on a
// file of more than 32767 records.
struct OpenedRecordFile {
  pc::FileNumber file = 0;
  int32_t recordCount = 0;
};

} // namespace door
