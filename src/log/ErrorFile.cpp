/*
 * Formats the door clock's date and time and appends report blocks to the error file.
 */
#include "log/ErrorFile.h"

#include <cstdio>

namespace door {

namespace {

constexpr std::string_view kErrorFile = "GM_DT10.err";

std::string separatorLine() {
  std::string line;
  // Twenty-six pairs and the closing dash make a line of 53 characters.
  for (int i = 0; i < 26; ++i)
    line += "-=";
  return line + "-";
}

// The remainder holds the text to two characters whatever the value: 7 gives "07" and 123 gives
// "23".
std::string twoDigits(int value) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d", value % 100);
  return text;
}

} // namespace

std::string timeText(Door& door) {
  const pc::TimeOfDay time = door.pc.dos.timeOfDay();
  return twoDigits(time.hours) + ":" + twoDigits(time.minutes) + ":" + twoDigits(time.seconds);
}

std::string dateTimeText(Door& door) {
  const pc::DosDate date = door.pc.dos.date();
  char year[8];
  std::snprintf(year, sizeof year, "%04d", date.year % 10000);
  // The date fills the first 14-column print zone; the time starts in column 15.
  return twoDigits(date.month) + "-" + twoDigits(date.day) + "-" + year + "    " + timeText(door);
}

void appendErrorReport(Door& door, std::string_view line2, std::string_view line3) {
  pc::Dos& dos = door.pc.dos;
  const pc::FileNumber file = dos.open(kErrorFile, pc::OpenMode::Append);
  std::string block = dateTimeText(door) + "\r\n";
  block.append(line2).append("\r\n");
  block.append(line3).append("\r\n");
  block += separatorLine() + "\r\n";
  // The block goes out in one write. The file is still open on return; both traps call closeAll
  // straight after this step. Nothing is caught here, so a pc::DosError reaches the trap's
  // reportingStep.
  dos.write(file, block);
}

} // namespace door
