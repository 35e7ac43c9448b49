/*
 * Converts between the raw record and its two directory fields; encoding starts from the kept
 * record image, so bytes outside offsets 80..119 and 200..239 survive a decode, a change and an
 * encode.
 */
#include "host/HostPaths.h"

#include "state/LittleEndian.h"

namespace door {

HostPaths decodeHostPaths(std::string_view record) {
  HostPaths paths;
  paths.record = recordImage(record, kHostPathsRecordLength);
  paths.dataDirField = readText(paths.record, kDataDirOffset, kPathFieldWidth);
  paths.controlDirField = readText(paths.record, kControlDirOffset, kPathFieldWidth);
  return paths;
}

std::string encodeHostPaths(const HostPaths& paths) {
  std::string record = recordImage(paths.record, kHostPathsRecordLength);
  writeText(record, kDataDirOffset, kPathFieldWidth, paths.dataDirField);
  writeText(record, kControlDirOffset, kPathFieldWidth, paths.controlDirField);
  return record;
}

} // namespace door
