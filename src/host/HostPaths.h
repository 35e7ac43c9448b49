#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace door {

constexpr uint16_t kHostPathsRecordLength = 360;
constexpr uint16_t kPathFieldWidth = 40;
constexpr uint16_t kDataDirOffset = 80;
constexpr uint16_t kControlDirOffset = 200;
static_assert(kHostPathsRecordLength == 360);
static_assert(kControlDirOffset + kPathFieldWidth <= kHostPathsRecordLength);

// The two directories the door takes from the host's syspaths.cfg, as stored
// (40-byte space-padded texts). `record` keeps all 360 bytes.
struct HostPaths {
  std::string record = std::string(kHostPathsRecordLength, ' ');
  std::string dataDirField = std::string(kPathFieldWidth, ' ');    // offset 80
  std::string controlDirField = std::string(kPathFieldWidth, ' '); // offset 200
};

// Missing bytes of a short record read as zero.
HostPaths decodeHostPaths(std::string_view record);
// The record with the two fields written back (cut or space-padded to 40 bytes); the other
// bytes are those of `record`: spaces for a HostPaths built from scratch.
std::string encodeHostPaths(const HostPaths& paths);

} // namespace door
