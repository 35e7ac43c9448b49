#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace door {

constexpr uint16_t kNodeRecordLength = 106;

// One channel's status record in control.dat. `record` keeps all 106 bytes.
struct NodeRecord {
  std::string record = std::string(kNodeRecordLength, '\0');
  int32_t connectSpeed = 0;                    // offset 0; 0 = a local logon
  int32_t userRecordNumber = 0;                // offset 28
  int16_t logonMinute = 0;                     // offset 64
  std::string nodeDate = std::string(6, '\0'); // offset 82, 6 bytes
};

NodeRecord decodeNodeRecord(std::string_view record);
std::string encodeNodeRecord(const NodeRecord &node);
// The record written for a channel the file does not hold yet.
std::string defaultNodeRecord();

} // namespace door
