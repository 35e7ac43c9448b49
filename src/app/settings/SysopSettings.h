// The settings for a sysop who is not at the node's terminal:
//
//   console unix:PATH     serve the sysop's console on a Unix socket at PATH ("%n": the
//                         channel) for `gm_dt10 attach PATH`; the door's terminal is not used
//   sysop-wait MINUTES    with the console on a socket: when no sysop has attached this long
//                         after the chat began, the caller is told and the chat ends
//                         (default 5; "90s" for seconds; 0 waits for ever)
//   page-command PROGRAM  run once when the chat begins with no sysop attached, as
//                         "PROGRAM -- CHANNEL NAME" (no shell)
//   transcript DIR        write a transcript of every chat in DIR (default: none)
//   log FILE              the door's own log (default gm_dt10.log in the door's directory)
#pragma once
#include <chrono>
#include <string>

namespace lnx {

struct SysopSettings {
  static constexpr std::chrono::seconds kDefaultWait{5 * 60};

  std::string consoleSocket;                     // the socket path as given, "%n" not yet replaced
  std::chrono::seconds sysopWait = kDefaultWait; // 0: no limit
  std::string pageCommand;
  std::string transcriptDirectory;
  std::string logFile = "gm_dt10.log";
};

// Applies one of the settings above; false when the key is not one of them. Throws
// std::runtime_error naming origin on a bad value.
bool applySysopSetting(const std::string& key, const std::string& value, const std::string& origin,
                       SysopSettings& settings);

} // namespace lnx
