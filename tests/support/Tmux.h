#pragma once
// A small driver for end-to-end checks: a tmux server of our own on its own socket, in
// which the real programs run in panes of a fixed size, are typed at, and are read back
// with capture-pane (as tmux's own regress scripts do). Every wait is bounded: it polls
// every few milliseconds until the thing is there or the time is up.
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace e2e {

using namespace std::chrono_literals;
using Millis = std::chrono::milliseconds;

// GM_DT10.TMP after a short chat on the real clock: 0 minutes, or 1 when the chat crossed
// the turn of a minute.
inline bool isShortChatMinutes(const std::string& minutesFile) {
  return minutesFile == " 0\r\n" || minutesFile == " 1\r\n";
}

// A bound, not a delay: generous, so a loaded 2-core CI machine fails only on a real fault.
constexpr Millis kWaitBound = 20000ms;

// Runs a program (no shell) and gives its exit status (-1 when it did not exit normally)
// and its standard output; standard error is dropped.
struct ProgramResult {
  int status = -1;
  std::string output;
};
ProgramResult runProgram(const std::vector<std::string>& argv);

// The null-ended pointer list that exec and posix_spawn take; valid while texts lives.
std::vector<char*> argvPointers(std::vector<std::string>& texts);

// True when the program is found in PATH.
bool haveProgram(const std::string& name);

// The shell command of a caller with inetutils telnet on a CP437 terminal (cp437term, as
// luit -encoding CP437 would give) connecting to 127.0.0.1:port.
std::string cp437TelnetCommand(int port);

// Polls until done() holds or the bound has passed; true when it held.
bool waitUntil(const std::function<bool()>& done, Millis bound = kWaitBound);

// The pids below pid (children, grandchildren, ...) whose command name is comm.
std::vector<pid_t> descendantsNamed(pid_t pid, const std::string& comm);
bool processExists(pid_t pid);
// Stopped by a signal (job control), not yet continued.
bool processStopped(pid_t pid);
std::string commandName(pid_t pid);

class Tmux {
 public:
  // A server on socket "-L socketName" that reads configFile (written here): no status
  // line, so a pane is the whole window, and dead panes stay to be read back.
  Tmux(std::string socketName, std::string configFile);
  ~Tmux(); // kills this server, and with it what still runs in its panes
  Tmux(const Tmux&) = delete;
  Tmux& operator=(const Tmux&) = delete;

  // A detached session whose one pane is columns x rows and runs command with /bin/sh.
  bool start(const std::string& session, int columns, int rows, const std::string& command);

  void type(const std::string& session, const std::string& text); // literal keys
  void press(const std::string& session, const std::string& key); // a key name: Escape
  // The pane's screen as text, one line per row (trailing blanks cut); with colors: as
  // escape sequences for the attributes too (capture-pane -e).
  std::string screen(const std::string& session, bool withColors = false);
  std::vector<std::string> rows(const std::string& session);
  // A tmux format evaluated for the pane, e.g. "#{pane_title}".
  std::string format(const std::string& session, const std::string& text);
  pid_t panePid(const std::string& session);
  void resize(const std::string& session, int columns, int rows);

  bool waitForText(const std::string& session, const std::string& text, Millis bound = kWaitBound);
  bool waitForRow(const std::string& session, int row, const std::string& text,
                  Millis bound = kWaitBound);
  bool waitForExit(const std::string& session, Millis bound = kWaitBound);
  // Until the pane's first rows are picture; the rows below it are not looked at.
  bool waitForPicture(const std::string& session, const std::vector<std::string>& picture,
                      Millis bound = kWaitBound);

 private:
  ProgramResult tmux(std::vector<std::string> args);

  std::string socket_;
  std::string config_;
};

} // namespace e2e
