// DOOR.SYS: 52 lines in its full form; the door reads
//    1 "COM1:" ("COM0:" local;    19 minutes left this call
//      "COM0:STDIO" the door's    20 "GR" ANSI, "NG" plain, "7E" seven-bit plain
//      stdio, "COM0:SOCKETn"      21 page length
//      the socket n)              35 the sysop's name
//    2 baud                       36 the caller's alias (Synchronet: an 8-character
//    4 node                          chat handle)
//   10 the caller's name as the BBS shows it
// Older BBSes write only the first 20 or 31 lines: the lines past 19 are used when they
// are there (no page length, no sysop's name, no alias otherwise).
#include <cctype>
#include <charconv>

#include "app/dropfile/CallerName.h"
#include "app/dropfile/DropFile.h"
#include "app/dropfile/DropFileLines.h"

namespace lnx {
namespace {

constexpr int kLocalCommType = 0;
constexpr int kSocketCommType = 2;

std::string upper(std::string text) {
  for (char& c : text)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Line 1: a COM port, or the door libraries' "COM0:STDIO" and "COM0:SOCKETn", which say
// what DOOR32.SYS's comm type and handle say.
void readLine(const DropFileLines& lines, DropFileCall& call) {
  constexpr std::string_view kStdio = "COM0:STDIO";
  constexpr std::string_view kSocket = "COM0:SOCKET";
  const std::string line = upper(lines.text(1));
  if (line == kStdio) {
    call.local = true;
    call.commType = kLocalCommType;
    call.commHandle = -1;
    return;
  }
  if (line.rfind(kSocket, 0) == 0) {
    int handle = -1;
    const char* begin = line.data() + kSocket.size();
    const char* end = line.data() + line.size();
    const auto [stop, error] = std::from_chars(begin, end, handle);
    if (error != std::errc() || stop != end || begin == end || handle < 0)
      lines.reject(1, "expected COM0:SOCKETn with a socket's number, not " + lines.quoted(1));
    call.commType = kSocketCommType;
    call.commHandle = handle;
    return;
  }
  call.local = lines.comPort(1) == 0;
}

// Line 20: any graphics word beginning with G (GR, G, Graphics) and RIP are ANSI.
bool ansiGraphics(const std::string& graphics) {
  const std::string word = upper(graphics);
  return word.rfind('G', 0) == 0 || word.rfind("RIP", 0) == 0;
}

std::string chosenName(const std::string& shown, const std::string& alias,
                       const DropFileSettings& reading) {
  if (shown.empty())
    return alias;
  if (reading.name == DropFileName::Alias && !alias.empty() && !isCutShortOf(alias, shown))
    return alias;
  return shown;
}

} // namespace

DropFileCall readDoorSys(std::string_view text, const DropFileSettings& reading) {
  const DropFileLines lines(text, "DOOR.SYS");
  DropFileCall call;
  call.kind = DropFileKind::DoorSys;
  readLine(lines, call);
  call.baud = static_cast<int32_t>(lines.number(2, 0, INT32_MAX));
  call.node = static_cast<int32_t>(lines.number(4, 0, INT32_MAX));
  const std::string shownName = lines.name(10);
  call.minutesLeft = static_cast<int32_t>(lines.number(19, INT32_MIN, INT32_MAX));
  if (lines.has(20)) {
    call.ansi = ansiGraphics(lines.text(20));
  }
  if (lines.has(21)) {
    call.pageLength = static_cast<int16_t>(lines.number(21, 0, INT16_MAX));
  }
  if (lines.has(35)) {
    call.sysopName = lines.name(35);
  }
  const std::string alias = lines.has(36) ? lines.name(36) : std::string();
  call.userName = chosenName(shownName, alias, reading);
  if (call.userName.empty()) {
    lines.reject(10, "the caller has no name");
  }
  if (reading.properCase) {
    call.userName = properCased(call.userName);
    call.sysopName = properCased(call.sysopName);
  }
  return call;
}

} // namespace lnx
