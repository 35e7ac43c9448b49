// Any bytes as a DOOR.SYS drop file (see support/DropFileReader.h for what must hold).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "support/DropFileReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  fuzz::checkDropFileReader([](std::string_view text) { return lnx::readDoorSys(text); }, data,
                            size);
  return 0;
}
