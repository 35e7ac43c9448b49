#include "log/HostLog.h"

#include <string>

#include "term/DecimalDigits.h"

namespace door {

namespace {

std::string channelText(int16_t channel) {
  return (channel < 0 ? "-" : " ") + decimalDigits(channel);
}

} // namespace

void writeHostLog(Door& door, std::string_view text) {
  pc::Dos& dos = door.pc.dos;
  const pc::FileNumber file =
      dos.open(door.state.dataDir + "bbs.log", pc::OpenMode::Append, pc::Share::Shared);
  std::string line = "CH" + channelText(door.state.channel) + " ";
  line.append(text).append("\r\n");
  dos.write(file, line); // one write, so lines of other channels never interleave
  dos.close(file);
}

} // namespace door
