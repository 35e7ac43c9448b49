#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace door {

constexpr uint16_t kMainConfigRecordLength = 358;

// The host's MAIN.CFG record, held in memory for the run. `record` keeps all 358 bytes;
// the fields are decoded from it at their offsets.
struct MainConfig {
  std::string record = std::string(kMainConfigRecordLength, '\0');
  std::string sysopName = std::string(40, '\0'); // offset 40, 40 bytes
  int32_t idleLimit = 0;                         // offset 80, seconds
  int16_t portKind = 0;                          // offset 201 (odd)
  int16_t channelCount = 0;                      // offset 210
  int16_t multitasker = 0;                       // offset 356
};

MainConfig decodeMainConfig(std::string_view record);
// The record with the fields written back at their offsets (other bytes unchanged).
std::string encodeMainConfig(const MainConfig &config);

} // namespace door
