/*
 * Translates node records between bytes and fields, and makes the record for a channel that has
 * none. Decoding keeps the whole record image beside the fields and encoding writes the fields
 * over that image, so the action, handle and stage texts pass through a round trip.
 */
#include "host/NodeRecord.h"

#include "state/LittleEndian.h"

namespace door {

NodeRecord decodeNodeRecord(std::string_view record) {
  NodeRecord node;
  node.record = recordImage(record, kNodeRecordLength);
  node.connectSpeed = readInt32(node.record, kConnectSpeedOffset);
  node.userRecordNumber = readInt32(node.record, kNodeUserRecordNumberOffset);
  node.logonMinute = readInt16(node.record, kLogonMinuteOffset);
  node.nodeDate = readText(node.record, kNodeDateOffset, kNodeDateWidth);
  return node;
}

std::string encodeNodeRecord(const NodeRecord& node) {
  std::string record = recordImage(node.record, kNodeRecordLength);
  writeInt32(record, kConnectSpeedOffset, node.connectSpeed);
  writeInt32(record, kNodeUserRecordNumberOffset, node.userRecordNumber);
  writeInt16(record, kLogonMinuteOffset, node.logonMinute);
  writeText(record, kNodeDateOffset, kNodeDateWidth, node.nodeDate);
  return record;
}

// All other bytes, the 16-bit words at 64, 66, 72, 88 and 90 among them, stay zero.
std::string defaultNodeRecord() {
  std::string record(kNodeRecordLength, '\0');
  // Differs from the 0 of a local logon, so on channel 1 or above isLocalCall does not take an
  // untouched default record for a local call.
  writeInt32(record, kConnectSpeedOffset, -1);
  writeText(record, kNodeActionOffset, kNodeActionWidth, "");
  writeInt32(record, kNodeUserRecordNumberOffset, 0);
  writeText(record, kNodeHandleOffset, kNodeHandleWidth, "");
  writeText(record, kNodeStageOffset, kNodeStageWidth, "START");
  writeText(record, kNodeDateOffset, kNodeDateWidth, "900101");
  return record;
}

} // namespace door
