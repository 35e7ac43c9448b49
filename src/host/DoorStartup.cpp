#include "host/DoorStartup.h"

#include <string>

#include "comm/Port.h"
#include "host/ChannelNumber.h"
#include "host/HostPaths.h"
#include "host/NodeFile.h"
#include "host/UserFile.h"
#include "state/Channels.h"
#include "state/MainConfig.h"
#include "supervision/TimeAccounting.h"
#include "term/ColorCodes.h"
#include "term/ColorTable.h"

namespace door {

namespace {

constexpr std::string_view kHostPathsFile = "syspaths.cfg";
constexpr std::string_view kMainConfigFile = "MAIN.CFG";
constexpr std::string_view kConsoleDevice = "CONS:";
constexpr int32_t kLowestIdleLimitSeconds = 90;
constexpr int16_t kHostColorCodesMode = 3;
constexpr int16_t kAnsiMode = 2;

// Outside 0..64 the door was not started by the host for a channel: it ends silently.
void takeChannelNumber(Door& door) {
  door.state.channel = readChannelNumber(door.pc.dos.commandTail());
  if (door.state.channel < 0 || door.state.channel > kHighestChannel)
    door.pc.dos.terminate(0);
}

// Only spaces are trailing padding; any other byte stays part of the directory text.
std::string directoryText(const std::string& field) {
  const std::size_t end = field.find_last_not_of(' ');
  return field.substr(0, end == std::string::npos ? 0 : end + 1) + "\\";
}

void readHostPaths(Door& door) {
  pc::Dos& dos = door.pc.dos;
  const pc::FileNumber file =
      dos.open(kHostPathsFile, pc::OpenMode::Random, pc::Share::Shared, kHostPathsRecordLength);
  if (dos.length(file) != 0) {
    const HostPaths paths = decodeHostPaths(dos.getRecord(file, 1));
    door.state.dataDir = directoryText(paths.dataDirField);
    door.state.controlDir = directoryText(paths.controlDirField);
  }
  dos.close(file);
}

// The corrections live in memory only; MAIN.CFG is never written.
void readMainConfig(Door& door) {
  pc::Dos& dos = door.pc.dos;
  const pc::FileNumber file =
      dos.open(kMainConfigFile, pc::OpenMode::Random, pc::Share::Shared, kMainConfigRecordLength);
  door.mainConfig = decodeMainConfig(dos.getRecord(file, 1));
  dos.close(file);
  MainConfig& config = door.mainConfig;
  door.state.portKind = portKindFrom(config.portKind);
  config.channelCount = channelCountInForce(config.channelCount);
  if (config.idleLimit < kLowestIdleLimitSeconds)
    config.idleLimit = kLowestIdleLimitSeconds;
}

void openLocalConsole(Door& door) {
  door.state.localConsole = door.pc.dos.open(kConsoleDevice, pc::OpenMode::Output);
}

// From the first read of the user record; the daily reset reads it again later.
void takeTerminalSettings(Door& door) {
  DoorState& state = door.state;
  state.graphicsMode = door.user.graphicsMode;
  if (state.localMode && state.graphicsMode == kHostColorCodesMode)
    state.graphicsMode = kAnsiMode;
  state.pageLength = door.user.pageLength;
  if (state.graphicsMode != 0)
    state.userColorText = colorCodeFor(door.user.color1);
}

// Until now they are empty, so output made before this step carries no line ends.
void setLineEndStrings(Door& door) {
  door.state.crText = "\r";
  door.state.lfText = "\n";
  door.state.escText = "\x1b";
}

} // namespace

void doorStartup(Door& door) {
  takeChannelNumber(door);
  readHostPaths(door);
  readMainConfig(door);
  loadColorTable();
  openLocalConsole(door);
  openPort(door);
  loadNodeRecord(door);
  loadUserRecord(door);
  takeTerminalSettings(door);
  applyDailyReset(door);
  updateMinutesLeft(door);
  setLineEndStrings(door);
}

} // namespace door
