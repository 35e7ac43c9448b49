#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "comm/ChannelRecord.h"
#include "host/HostPaths.h"
#include "state/MainConfig.h"
#include "state/UserRecord.h"

namespace door {

// The host's records as a program standing in for the host writes them (the drop-file
// adapter, the fixture maker): one writer, so that every stand-in lays the files out as the
// door reads them.

// A channel with a caller logged on: the node record a channel gets when the file does not
// hold it yet, with these fields written over it.
struct LoggedOnNode {
  int32_t connectSpeed = 0; // 0 = a local logon
  int32_t userRecordNumber = 0;
  int16_t logonMinute = 0;
  std::string nodeDate; // YYMMDD
  std::string action;   // not read by the door
  std::string handle;   // not read by the door
};

struct HostRecords {
  std::optional<HostPaths> paths; // none: syspaths.cfg is empty, every file is in one directory
  MainConfig main;
  std::vector<ChannelRecord> channels;            // channels.cfg: channel 1 first
  std::vector<std::optional<LoggedOnNode>> nodes; // control.dat: channel 0 first; none: no caller
  std::vector<UserRecord> users;                  // userfile.dat: record 1 first
};

// The five files' bytes.
struct HostFileBytes {
  std::string sysPaths;   // syspaths.cfg
  std::string mainConfig; // MAIN.CFG
  std::string channels;   // channels.cfg
  std::string control;    // control.dat
  std::string users;      // userfile.dat
};

HostFileBytes writeHostRecords(const HostRecords& records);

} // namespace door
