#pragma once
#include <cstdint>
#include <string>

#include "pc/Dos.h"
#include "state/PortKind.h"

namespace door {

// The door-wide state of one run. Numbers are 16-bit signed unless said otherwise;
// texts are CP437 byte strings. Everything starts as 0, false or empty.
struct DoorState {
  int16_t channel = 0; // 0 = the local console
  bool localMode = false;
  bool online = false;
  bool lineOpen = false;
  PortKind portKind = PortKind::Uart;
  int16_t portNumber = 0;
  int16_t flowMode = 0;
  std::string dataDir;             // ends in "\" or is empty
  std::string controlDir;          // ends in "\" or is empty
  pc::FileNumber localConsole = 0; // 0: not open
  int32_t userRecordNumber = 0;
  int16_t logonMinute = 0;
  std::string nodeDate; // 6 bytes once read
  int16_t minutesAvailable = 0;
  int16_t minutesLeft = 0;
  int16_t creditMinutes = 0;
  int16_t chatStartMinute = 0;
  int16_t chatMinutes = 0;
  int16_t graphicsMode = 0;
  int16_t pageLength = 0;
  std::string userColorText;
  int16_t pageLineCount = 0;
  std::string crText;
  std::string lfText;
  std::string escText;
};

} // namespace door
