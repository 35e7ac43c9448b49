/*
 * Builds the bytes of the five files in memory by joining encoded records in vector order, so a
 * record's place in its vector fixes its place in the file.
 */
#include "host/HostRecordWriter.h"

#include "host/NodeRecord.h"
#include "state/LittleEndian.h"

namespace door {

namespace {

std::string nodeRecordOf(const LoggedOnNode& node) {
  NodeRecord record = decodeNodeRecord(defaultNodeRecord());
  record.connectSpeed = node.connectSpeed;
  record.userRecordNumber = node.userRecordNumber;
  record.logonMinute = node.logonMinute;
  record.nodeDate = node.nodeDate;
  std::string bytes = encodeNodeRecord(record);
  // NodeRecord has no fields for these two texts, so they go straight into the encoded bytes.
  writeText(bytes, kNodeActionOffset, kNodeActionWidth, node.action);
  writeText(bytes, kNodeHandleOffset, kNodeHandleWidth, node.handle);
  return bytes;
}

} // namespace

HostFileBytes writeHostRecords(const HostRecords& records) {
  HostFileBytes files;
  if (records.paths)
    files.sysPaths = encodeHostPaths(*records.paths);
  files.mainConfig = encodeMainConfig(records.main);
  for (const ChannelRecord& channel : records.channels)
    files.channels += encodeChannelRecord(channel);
  // An empty entry still takes up a default record; skipping it would shift the later channels,
  // since channel n is read from record n + 1.
  for (const auto& node : records.nodes)
    files.control += node ? nodeRecordOf(*node) : defaultNodeRecord();
  for (const UserRecord& user : records.users)
    files.users += encodeUserRecord(user);
  return files;
}

} // namespace door
