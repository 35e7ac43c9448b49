#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace door {

constexpr uint16_t kChannelRecordLength = 64;
constexpr uint16_t kFlowModeOffset = 46;
constexpr uint16_t kPortNumberOffset = 48;
constexpr uint16_t kBaseAddressOffset = 52;
constexpr uint16_t kIrqOffset = 54;
static_assert(kChannelRecordLength == 64);
static_assert(kIrqOffset + 2 <= kChannelRecordLength);

// One record of the host's channels.cfg; record number = channel. `record` keeps all
// 64 bytes. All four fields are 16-bit signed.
struct ChannelRecord {
  std::string record = std::string(kChannelRecordLength, '\0');
  int16_t flowMode = 0;    // offset 46: 0 off, 1 on, 2 slow
  int16_t portNumber = 0;  // offset 48: 1-based; above 8 selects the extended driver
  int16_t baseAddress = 0; // offset 52: the UART's I/O base
  int16_t irq = 0;         // offset 54: 0..7 on the first interrupt controller
};

// Missing bytes of a short record read as zero.
ChannelRecord decodeChannelRecord(std::string_view record);
// The record with the four fields written back (other bytes unchanged).
std::string encodeChannelRecord(const ChannelRecord& channel);

} // namespace door
