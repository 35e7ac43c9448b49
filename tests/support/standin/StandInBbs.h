#pragma once
// A stand-in Linux BBS for the end-to-end tests: it answers a real telnet caller on
// 127.0.0.1, starts the door the way one BBS starts a native door (the hand-over), relays
// while it must, and ends the door the way that BBS does once the caller hangs up.
// Every wait is bounded.
#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/standin/BbsDropFiles.h"

namespace standin {

enum class HandOver {
  PassthruSocket, // Synchronet socket door: a loopback socket the BBS relays, at a number
  RawPty,         // Synchronet stdio door: forkpty in raw mode, stderr a pipe
  CallerSocket,   // WWIV: the caller's own socket inherited, telnet negotiated first
  CookedPty,      // WWIV and ENiGMA stdio: forkpty in cooked mode, the controlling terminal
  ShellPty,       // Mystic: a cooked pty, the door run through /bin/sh -c
  DoorConnects,   // WWIV listen socket, ENiGMA socket: a port the door connects to
};

// What the BBS does to its door once the caller has hung up.
enum class HangUp {
  HupTermKill,    // SIGHUP, 5 s, SIGTERM, 5 s, SIGKILL
  ClosePtyMaster, // the pty's master closed
  Kill,           // SIGKILL at once
  Hup,            // SIGHUP
  DoorSeesIt,     // nothing: the door holds the caller's socket itself
};

// What the BBS does to the door's bytes on the way to its telnet caller.
enum class Outgoing { EscapeIac, LfToCrLf };

// The door's entry in the BBS's configuration and how the BBS runs it.
struct DoorEntry {
  Bbs bbs;
  HandOver handOver;
  HangUp hangUp;
  Outgoing outgoing;
  // The command line with the BBS's own specifiers (expanded by expandEntry).
  std::string commandLine;
  int descriptor = -1; // the socket's number for PassthruSocket and CallerSocket
};

// The values the BBS puts in for its specifiers.
struct Expansion {
  std::string dropFilePath;
  std::string nodeDirectory; // with a trailing '/'
  int node = 1;
  int descriptor = -1;
  uint16_t port = 0; // the port the door connects to
};

// The entry's command line with the BBS's specifiers put in: Synchronet %f %# %H %%,
// WWIV %E %D %R %N %H %Z %%, Mystic %P %N %H, ENiGMA {dropFilePath} {node} {srvPort}.
std::string expandEntry(Bbs bbs, const std::string& commandLine, const Expansion& values);

class StandInBbs {
 public:
  // The door runs in doorDir with TMPDIR=tmpDir; its stderr goes to errorsFile.
  StandInBbs(std::filesystem::path doorDir, std::filesystem::path tmpDir,
             std::filesystem::path errorsFile);
  ~StandInBbs();
  StandInBbs(const StandInBbs&) = delete;
  StandInBbs& operator=(const StandInBbs&) = delete;

  // The BBS's telnet port on 127.0.0.1, then the caller taken within the bound.
  uint16_t listen();
  bool answer();

  // Writes nothing: the drop file is the test's. Starts the door the entry's way, with
  // or without an answered caller (a door started with no caller waits on its line).
  bool startDoor(const DoorEntry& entry, const std::filesystem::path& dropFile, int node);

  // True once the relay has seen the caller hang up and done the BBS's part.
  bool hungUpWithin();
  // The door's wait status once it has ended (reaped), nothing while it still runs.
  std::optional<int> doorEnded();
  pid_t doorPid() const { return door_; }
  // Bytes the door wrote to a stderr pipe (RawPty) are in errorsFile too.

 private:
  bool negotiate();
  void relay(const DoorEntry& entry);
  void hangUp(HangUp how);
  bool exitedWithin(std::chrono::milliseconds bound);
  [[noreturn]] void execDoor(const DoorEntry& entry, const std::string& commandLine);

  std::filesystem::path doorDir_, tmpDir_, errorsFile_;
  int listener_ = -1, caller_ = -1, doorSide_ = -1, master_ = -1, errPipe_ = -1;
  pid_t door_ = -1;
  bool reaped_ = false;
  // The door programs below a shell that runs the door (Mystic's /bin/sh -c): the shell
  // may end by the hang-up before the door has finished.
  std::vector<pid_t> programs_;
  std::atomic<bool> stop_{false}, hungUp_{false};
  std::thread relay_;
};

} // namespace standin
