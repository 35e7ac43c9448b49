#include "host/NodeFile.h"

#include <string>

#include "host/NodeRecord.h"

namespace door {

namespace {

constexpr std::string_view kNodeFileName = "control.dat";

void fillWithDefaultRecords(Door& door, const OpenedRecordFile& nodes) {
  const int32_t wanted = door.mainConfig.channelCount + 1;
  if (nodes.recordCount >= wanted)
    return;
  const std::string record = defaultNodeRecord();
  for (int32_t number = nodes.recordCount + 1; number <= wanted; ++number)
    door.pc.dos.putRecord(nodes.file, number, record);
}

// Channel 0 opens no line, so whatever speed its record shows, the door must not take an
// unopened line for the caller's: the local console stays the only screen.
bool isLocalCall(const Door& door, const NodeRecord& node) {
  return door.state.channel == 0 || node.connectSpeed == 0;
}

} // namespace

OpenedRecordFile openNodeFile(Door& door) {
  pc::Dos& dos = door.pc.dos;
  OpenedRecordFile nodes;
  nodes.file = dos.open(door.state.controlDir + std::string(kNodeFileName), pc::OpenMode::Random,
                        pc::Share::Shared, kNodeRecordLength);
  nodes.recordCount = dos.recordCount(nodes.file);
  fillWithDefaultRecords(door, nodes);
  return nodes;
}

void loadNodeRecord(Door& door) {
  const OpenedRecordFile nodes = openNodeFile(door);
  DoorState& state = door.state;
  const NodeRecord node = decodeNodeRecord(door.pc.dos.getRecord(nodes.file, state.channel + 1));
  door.pc.dos.close(nodes.file);
  state.userRecordNumber = node.userRecordNumber;
  state.logonMinute = node.logonMinute;
  state.nodeDate = node.nodeDate;
  state.localMode = isLocalCall(door, node);
}

} // namespace door
