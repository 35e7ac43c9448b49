#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace door {

constexpr uint16_t kNodeRecordLength = 106;
constexpr uint16_t kConnectSpeedOffset = 0;
constexpr uint16_t kNodeActionOffset = 4;
constexpr uint16_t kNodeActionWidth = 24;
constexpr uint16_t kNodeUserRecordNumberOffset = 28;
constexpr uint16_t kNodeHandleOffset = 32;
constexpr uint16_t kNodeHandleWidth = 32;
constexpr uint16_t kLogonMinuteOffset = 64;
constexpr uint16_t kNodeStageOffset = 74;
constexpr uint16_t kNodeStageWidth = 8;
constexpr uint16_t kNodeDateOffset = 82;
constexpr uint16_t kNodeDateWidth = 6;
static_assert(kNodeRecordLength == 106);
static_assert(kNodeDateOffset + kNodeDateWidth <= kNodeRecordLength);

// One channel's status record in control.dat. `record` keeps all 106 bytes.
struct NodeRecord {
  std::string record = std::string(kNodeRecordLength, '\0');
  int32_t connectSpeed = 0;                                 // offset 0; 0 = a local logon
  int32_t userRecordNumber = 0;                             // offset 28
  int16_t logonMinute = 0;                                  // offset 64
  std::string nodeDate = std::string(kNodeDateWidth, '\0'); // offset 82, 6 bytes
};

// Missing bytes of a short record read as zero.
NodeRecord decodeNodeRecord(std::string_view record);
// The record with the four fields written back (other bytes unchanged).
std::string encodeNodeRecord(const NodeRecord& node);
// The record written for a channel the file does not hold yet.
std::string defaultNodeRecord();

} // namespace door
