#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace door {

constexpr uint16_t kHostPathsRecordLength = 360;

// The two directories the door takes from the host's syspaths.cfg, as stored
// (40-byte space-padded texts).
struct HostPaths {
  std::string dataDirField = std::string(40, ' ');    // offset 80
  std::string controlDirField = std::string(40, ' '); // offset 200
};

HostPaths decodeHostPaths(std::string_view record);
// A whole 360-byte record holding the two fields (other bytes spaces).
std::string encodeHostPaths(const HostPaths &paths);

} // namespace door
