#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace door {

constexpr uint16_t kMainConfigRecordLength = 358;
constexpr uint16_t kSysopNameOffset = 40;
constexpr uint16_t kSysopNameWidth = 40;
constexpr uint16_t kIdleLimitOffset = 80;
constexpr uint16_t kPortKindOffset = 201; // odd: bytes 201 and 202, no alignment
constexpr uint16_t kChannelCountOffset = 210;
constexpr uint16_t kMultitaskerOffset = 356;
static_assert(kMainConfigRecordLength == 358);
static_assert(kMultitaskerOffset + 2 == kMainConfigRecordLength);

// The host's MAIN.CFG record, held in memory for the run. `record` keeps all 358 bytes;
// the fields are decoded from it at their offsets.
struct MainConfig {
  std::string record = std::string(kMainConfigRecordLength, '\0');
  std::string sysopName = std::string(kSysopNameWidth, '\0'); // offset 40, 40 bytes
  int32_t idleLimit = 0;                                      // offset 80, seconds
  int16_t portKind = 0;                                       // offset 201 (odd)
  int16_t channelCount = 0;                                   // offset 210
  int16_t multitasker = 0;                                    // offset 356
};

// The channel count the door goes by: the stored one when it lies in 1..kHighestChannel,
// else 4. The door corrects it in memory only; MAIN.CFG keeps what the host wrote.
int16_t channelCountInForce(int16_t stored);

// Missing bytes of a short record read as zero.
MainConfig decodeMainConfig(std::string_view record);
// The record with the fields written back at their offsets (other bytes unchanged).
std::string encodeMainConfig(const MainConfig& config);

} // namespace door
