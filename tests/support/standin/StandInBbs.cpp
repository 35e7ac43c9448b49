/*
 * Plays the BBS's side of one call: it takes a telnet caller on loopback, forks the door with the
 * descriptors and terminal its entry asks for, and carries bytes between the two. The calls go in
 * the order listen, answer, startDoor, hungUpWithin, doorEnded; listen and answer can be left out
 * for a door without a caller. When the BBS has to relay, startDoor hands the descriptors to a
 * thread running relay, which carries out the hang-up and then raises hungUp_. The destructor
 * stops that thread before it closes what both sides share.
 */
#include "support/standin/StandInBbs.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <fstream>
#include <sstream>

#include "linux/net/TelnetCodec.h"
#include "support/ChildProcess.h"
#include "support/LinePeer.h"
#include "support/LoopbackListener.h"
#include "support/Tmux.h"

namespace standin {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

int connectTo(uint16_t port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// A %X specifier's value, or nothing for a letter the BBS does not know.
std::optional<std::string> percentValue(Bbs bbs, char letter, const Expansion& values) {
  // The cast to unsigned char is needed because toupper is undefined for negative char values.
  const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  if (letter == '%')
    return "%";
  switch (bbs) {
  case Bbs::Synchronet:
    if (upper == 'F')
      return values.dropFilePath;
    if (letter == '#')
      return std::to_string(values.node);
    if (upper == 'H')
      return std::to_string(values.descriptor);
    break;
  case Bbs::Wwiv:
    if (upper == 'E' || upper == 'D' || upper == 'R')
      return values.dropFilePath;
    if (upper == 'N')
      return std::to_string(values.node);
    if (upper == 'H')
      return std::to_string(values.descriptor);
    if (upper == 'Z')
      return std::to_string(values.port);
    break;
  case Bbs::Mystic:
    if (upper == 'P')
      return values.nodeDirectory;
    if (upper == 'N')
      return std::to_string(values.node);
    if (upper == 'H')
      return std::to_string(values.descriptor);
    break;
  case Bbs::Enigma:
    break;
  }
  return std::nullopt;
}

// The search resumes behind the inserted text, so a value that itself contains the placeholder is
// not expanded again.
std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// Splits at whitespace only; quotes and backslashes have no meaning here, unlike in a line given
// to the shell.
std::vector<std::string> words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> result;
  for (std::string word; in >> word;)
    result.push_back(word);
  return result;
}

// Each LF gets a CR in front, whatever came before it: "a\nb" becomes "a\r\nb".
std::string lfToCrLf(std::string_view bytes) {
  std::string out;
  for (char c : bytes) {
    if (c == '\n')
      out += '\r';
    out += c;
  }
  return out;
}

} // namespace

std::string expandEntry(Bbs bbs, const std::string& commandLine, const Expansion& values) {
  if (bbs == Bbs::Enigma) {
    std::string line = replaceAll(commandLine, "{dropFilePath}", values.dropFilePath);
    line = replaceAll(line, "{node}", std::to_string(values.node));
    return replaceAll(line, "{srvPort}", std::to_string(values.port));
  }
  std::string out;
  for (std::size_t i = 0; i < commandLine.size(); ++i) {
    // A "%" as the last character has no letter after it and is copied as it is.
    if (commandLine[i] != '%' || i + 1 == commandLine.size()) {
      out += commandLine[i];
      continue;
    }
    // An unknown specifier stays in the line with both its characters. The letter is skipped
    // either way, so "%%f" gives "%f" and not the drop file's path.
    const auto value = percentValue(bbs, commandLine[i + 1], values);
    out += value ? *value : commandLine.substr(i, 2);
    ++i;
  }
  return out;
}

StandInBbs::StandInBbs(fs::path doorDir, fs::path tmpDir, fs::path errorsFile)
    : doorDir_(std::move(doorDir)), tmpDir_(std::move(tmpDir)), errorsFile_(std::move(errorsFile)) {
}

// The relay thread must be joined first, as it reads and changes the descriptors closed below. It
// notices stop_ at its next poll, unless it is still waiting inside hangUp.
StandInBbs::~StandInBbs() {
  stop_ = true;
  if (relay_.joinable())
    relay_.join();
  // A reaped pid may already belong to another process, so only a door not yet reaped is killed.
  // The waitpid keeps it from staying behind as a zombie.
  if (door_ > 0 && !reaped_) {
    kill(door_, SIGKILL);
    waitpid(door_, nullptr, 0);
  }
  for (int fd : {listener_, caller_, doorSide_, master_, errPipe_})
    if (fd >= 0)
      close(fd);
}

uint16_t StandInBbs::listen() {
  uint16_t port = 0;
  listener_ = e2e::listenOnLoopback(port);
  // Port 0 means failure, since no listener can be reached at it.
  return listener_ >= 0 ? port : 0;
}

bool StandInBbs::answer() {
  caller_ = e2e::acceptWithin(listener_);
  // One caller per listen: the listener goes even when nobody came in time.
  close(listener_);
  listener_ = -1;
  return caller_ >= 0;
}

// The BBS's own telnet with the caller, done before the socket is handed over: the
// client's answers to the offer have come in when it agrees to character mode.
bool StandInBbs::negotiate() {
  lnx::TelnetCodec telnet;
  linetest::writeAll(caller_, telnet.start());
  return e2e::waitUntil([&] {
    char chunk[512];
    if (linetest::readable(caller_, 50)) {
      const ssize_t n = read(caller_, chunk, sizeof chunk);
      // A caller who leaves during the negotiation counts as done, so the door still starts and
      // finds the hang-up on its own socket.
      if (n <= 0)
        return true;
      telnet.decode(std::string_view(chunk, static_cast<size_t>(n)));
      linetest::writeAll(caller_, telnet.takeReplies());
    }
    return telnet.localEnabled(lnx::kTelnetOptEcho) &&
           telnet.localEnabled(lnx::kTelnetOptSuppressGoAhead);
  });
}

namespace {

// The descriptor the door inherits at its number. dup2 onto itself would keep its
// close-on-exec flag, and the door would find nothing there.
void handAt(int fd, int number) {
  if (fd == number)
    fcntl(fd, F_SETFD, 0);
  else
    dup2(fd, number);
}

} // namespace

// Runs in the forked child and never returns. It leaves by _exit so the test process's exit
// handlers and stdio buffers are not run a second time; status 99 means the directory change
// failed, 98 that the program could not be executed.
void StandInBbs::execDoor(const DoorEntry& entry, const std::string& commandLine) {
  if (chdir(doorDir_.c_str()) != 0)
    _exit(99);
  setenv("TMPDIR", tmpDir_.c_str(), 1);
  // A RawPty door already has the pipe as its stderr, and relay copies that to the same file.
  if (entry.handOver != HandOver::RawPty) {
    const int err = open(errorsFile_.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    dup2(err, STDERR_FILENO);
  }
  std::vector<std::string> args = entry.handOver == HandOver::ShellPty
                                      ? std::vector<std::string>{"/bin/sh", "-c", commandLine}
                                      : words(commandLine);
  // execv does not search PATH, so the first word must be a path, and a relative one counts from
  // doorDir_.
  execv(args[0].c_str(), e2e::argvPointers(args).data());
  _exit(98);
}

bool StandInBbs::startDoor(const DoorEntry& entry, const fs::path& dropFile, int node) {
  Expansion values{dropFile.string(), dropFile.parent_path().string() + "/", node, entry.descriptor,
                   0};
  winsize size{25, 80, 0, 0};
  int doorListener = -1;
  // The listener has to exist before the command line is expanded, because its port is put into
  // that line.
  if (entry.handOver == HandOver::DoorConnects) {
    doorListener = e2e::listenOnLoopback(values.port);
    if (doorListener < 0)
      return false;
  }
  const std::string commandLine = expandEntry(entry.bbs, entry.commandLine, values);
  switch (entry.handOver) {
  case HandOver::PassthruSocket: {
    uint16_t port = 0;
    const int passthru = e2e::listenOnLoopback(port);
    // One thread can connect and then accept: the kernel completes the connection in the
    // listener's queue before accept is called.
    const int doorEnd = connectTo(port);
    doorSide_ = e2e::acceptWithin(passthru);
    close(passthru);
    if (doorEnd < 0 || doorSide_ < 0)
      return false;
    door_ = fork();
    if (door_ == 0) {
      e2e::detachFromTerminal();
      handAt(doorEnd, entry.descriptor);
      execDoor(entry, commandLine);
    }
    // With the parent's copy closed, the door holds the last one, and its exit shows as end of
    // file on doorSide_.
    close(doorEnd);
    break;
  }
  case HandOver::RawPty: {
    int errors[2];
    // Close-on-exec leaves the door only the copy that dup2 puts at stderr, so no stray write end
    // keeps the pipe open.
    if (pipe2(errors, O_CLOEXEC) != 0)
      return false;
    termios raw{};
    cfmakeraw(&raw);
    door_ = forkpty(&master_, nullptr, &raw, &size);
    if (door_ == 0) {
      dup2(errors[1], STDERR_FILENO);
      execDoor(entry, commandLine);
    }
    // While the parent held this write end, errPipe_ would never reach end of file.
    close(errors[1]);
    errPipe_ = errors[0];
    doorSide_ = master_;
    break;
  }
  case HandOver::CallerSocket:
    // This must finish before the fork, since from then on the door reads the same socket and
    // would compete for the caller's answers.
    if (caller_ >= 0 && !negotiate())
      return false;
    door_ = fork();
    if (door_ == 0) {
      e2e::detachFromTerminal();
      handAt(caller_, entry.descriptor);
      execDoor(entry, commandLine);
    }
    break;
  case HandOver::CookedPty:
  case HandOver::ShellPty:
    door_ = forkpty(&master_, nullptr, nullptr, &size);
    if (door_ == 0)
      execDoor(entry, commandLine);
    doorSide_ = master_;
    break;
  case HandOver::DoorConnects:
    // ENiGMA½ spawns every door on a pty of its own; WWIV's has no terminal.
    if (entry.bbs == Bbs::Enigma) {
      // Here the pty is only the door's terminal; its data comes over the accepted socket, so
      // master_ and doorSide_ differ.
      door_ = forkpty(&master_, nullptr, nullptr, &size);
    } else {
      door_ = fork();
      if (door_ == 0)
        e2e::detachFromTerminal();
    }
    if (door_ == 0)
      execDoor(entry, commandLine);
    doorSide_ = e2e::acceptWithin(doorListener);
    close(doorListener);
    // The door may be running already; door_ is set, so the destructor ends it.
    if (doorSide_ < 0)
      return false;
    break;
  }
  if (door_ < 0)
    return false;
  // The entry is captured by value because the thread can outlive the caller's reference. Without
  // a caller, or with the socket handed over, there is nothing to relay.
  if (caller_ >= 0 && entry.handOver != HandOver::CallerSocket)
    relay_ = std::thread([this, entry] { relay(entry); });
  else if (entry.hangUp == HangUp::DoorSeesIt)
    hungUp_ = true; // nothing for the BBS to do
  return true;
}

void StandInBbs::relay(const DoorEntry& entry) {
  lnx::TelnetCodec telnet;
  linetest::writeAll(caller_, telnet.start());
  bool doorGone = false;
  while (!stop_) {
    // poll skips negative descriptors, so a closed or unused source becomes -1 and the others keep
    // their index. The 50 ms limit is how soon stop_ is noticed.
    pollfd fds[4] = {{caller_, POLLIN, 0},
                     {doorGone ? -1 : doorSide_, POLLIN, 0},
                     {errPipe_, POLLIN, 0},
                     {master_ != doorSide_ ? master_ : -1, POLLIN, 0}};
    if (poll(fds, 4, 50) <= 0)
      continue;
    char chunk[4096];
    if (fds[0].revents) {
      const ssize_t n = read(caller_, chunk, sizeof chunk);
      if (n <= 0) {
        hangUp(entry.hangUp);
        // Set only after hangUp is through, so whoever has seen the flag can also read the
        // programs_ it filled.
        hungUp_ = true;
        return;
      }
      // Input for a door that has ended is dropped, but the caller's telnet requests are still
      // answered.
      if (!doorGone)
        linetest::writeAll(doorSide_, telnet.decode(std::string_view(chunk, size_t(n))));
      linetest::writeAll(caller_, telnet.takeReplies());
    }
    if (fds[1].revents) {
      const ssize_t n = read(doorSide_, chunk, sizeof chunk);
      // A socket reports the door's end as 0, a pty master on Linux as an error. The call itself
      // stays up until the caller leaves.
      if (n <= 0) {
        doorGone = true;
      } else {
        const std::string_view bytes(chunk, size_t(n));
        linetest::writeAll(caller_, entry.outgoing == Outgoing::EscapeIac
                                        ? lnx::TelnetCodec::encode(bytes)
                                        : lfToCrLf(bytes));
      }
    }
    if (fds[2].revents) {
      const ssize_t n = read(errPipe_, chunk, sizeof chunk);
      if (n > 0)
        std::ofstream(errorsFile_, std::ios::app | std::ios::binary).write(chunk, n);
      else {
        // A pipe at end of file stays ready, so keeping it in the poll set would make the loop
        // spin.
        close(errPipe_);
        errPipe_ = -1;
      }
    }
    // The output is read and thrown away, since a full terminal buffer would block the door.
    if (fds[3].revents && read(master_, chunk, sizeof chunk) <= 0) {
      close(master_);
      master_ = -1; // the door's own terminal, which nobody reads, is gone
    }
  }
}

bool StandInBbs::exitedWithin(std::chrono::milliseconds bound) {
  return e2e::waitUntil(
      [&] {
        siginfo_t info{};
        // WNOWAIT leaves the exit status for doorEnded to collect. While the door still runs, the
        // call succeeds with si_pid 0, which does not match door_.
        if (waitid(P_PID, static_cast<id_t>(door_), &info, WEXITED | WNOHANG | WNOWAIT) != 0)
          return true; // reaped already
        return info.si_pid == door_;
      },
      bound);
}

void StandInBbs::hangUp(HangUp how) {
  switch (how) {
  case HangUp::HupTermKill:
    kill(door_, SIGHUP);
    if (!exitedWithin(5s)) {
      kill(door_, SIGTERM);
      if (!exitedWithin(5s))
        kill(door_, SIGKILL);
    }
    break;
  case HangUp::ClosePtyMaster:
    // Collected before the close: once the shell has died, its children get another parent and can
    // no longer be found below door_.
    programs_ = e2e::descendantsNamed(door_, "gm_dt10");
    close(master_);
    // On a plain pty both fields hold the same descriptor, and the destructor must not close that
    // number again.
    if (doorSide_ == master_)
      doorSide_ = -1;
    master_ = -1;
    break;
  case HangUp::Kill:
    kill(door_, SIGKILL);
    break;
  case HangUp::Hup:
    kill(door_, SIGHUP);
    break;
  case HangUp::DoorSeesIt:
    break;
  }
}

bool StandInBbs::hungUpWithin() {
  return e2e::waitUntil([&] { return hungUp_.load(); });
}

// Call it after hungUpWithin, as programs_ is filled during the hang-up. Nothing is also returned
// when the door was reaped but one of those programs outlasts the wait.
std::optional<int> StandInBbs::doorEnded() {
  const std::optional<int> status = e2e::reapWithin(door_);
  if (status)
    reaped_ = true;
  const bool programsGone = e2e::waitUntil([&] {
    for (const pid_t program : programs_)
      if (e2e::processExists(program))
        return false;
    return true;
  });
  return programsGone ? status : std::nullopt;
}

} // namespace standin
