/*
 * Converts between the 64-byte record and its four decoded fields, keeping the raw image beside
 * them so that encoding rewrites only bytes 46 to 49 and 52 to 55.
 */
#include "comm/ChannelRecord.h"

#include "state/LittleEndian.h"

namespace door {

ChannelRecord decodeChannelRecord(std::string_view record) {
  ChannelRecord channel;
  channel.record = recordImage(record, kChannelRecordLength);
  channel.flowMode = readInt16(channel.record, kFlowModeOffset);
  channel.portNumber = readInt16(channel.record, kPortNumberOffset);
  // A base from 0x8000 up turns negative here; the access methods cast it back to uint16_t.
  channel.baseAddress = readInt16(channel.record, kBaseAddressOffset);
  channel.irq = readInt16(channel.record, kIrqOffset);
  return channel;
}

std::string encodeChannelRecord(const ChannelRecord& channel) {
  std::string record = recordImage(channel.record, kChannelRecordLength);
  writeInt16(record, kFlowModeOffset, channel.flowMode);
  writeInt16(record, kPortNumberOffset, channel.portNumber);
  writeInt16(record, kBaseAddressOffset, channel.baseAddress);
  writeInt16(record, kIrqOffset, channel.irq);
  return record;
}

} // namespace door
