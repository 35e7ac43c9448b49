/*
 * Converts between the host's configuration record and its decoded fields, keeping the full image
 * beside them so that encoding can start from it.
 */
#include "state/MainConfig.h"

#include "state/Channels.h"
#include "state/LittleEndian.h"

namespace door {

namespace {

constexpr int16_t kFallbackChannelCount = 4;

} // namespace

// 0, negative counts and 65 all give 4, while 64 is kept.
int16_t channelCountInForce(int16_t stored) {
  return stored < 1 || stored > kHighestChannel ? kFallbackChannelCount : stored;
}

// The image is brought to full length before any field is read. The channel count is kept as
// stored, so callers must apply channelCountInForce themselves.
MainConfig decodeMainConfig(std::string_view record) {
  MainConfig config;
  config.record = recordImage(record, kMainConfigRecordLength);
  config.sysopName = readText(config.record, kSysopNameOffset, kSysopNameWidth);
  config.idleLimit = readInt32(config.record, kIdleLimitOffset);
  config.portKind = readInt16(config.record, kPortKindOffset);
  config.channelCount = readInt16(config.record, kChannelCountOffset);
  config.multitasker = readInt16(config.record, kMultitaskerOffset);
  return config;
}

// Fields overwrite a copy of the image, so a changed field wins over its old bytes.
std::string encodeMainConfig(const MainConfig& config) {
  std::string record = recordImage(config.record, kMainConfigRecordLength);
  writeText(record, kSysopNameOffset, kSysopNameWidth, config.sysopName);
  writeInt32(record, kIdleLimitOffset, config.idleLimit);
  writeInt16(record, kPortKindOffset, config.portKind);
  writeInt16(record, kChannelCountOffset, config.channelCount);
  writeInt16(record, kMultitaskerOffset, config.multitasker);
  return record;
}

} // namespace door
