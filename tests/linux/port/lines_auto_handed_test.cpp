// ",auto" on the lines a BBS hands over: the caller's terminal is asked over an inherited
// socket and over stdio (a socket, a pty), with the client's telnet and its type-ahead
// mixed into the answers, and a terminal that never answers is CP437 at the bound.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "linux/port/CharsetProbe.h"
#include "linux/port/OpenLine.h"
#include "support/LinePeer.h"

namespace {

using lnx::LineCharset;

enum class Terminal { Utf8, Cp437, Silent };
enum class Handed { FdSocket, StdioSocket, StdioPty };

// The caller's terminal at the far end: once both position questions have come it answers
// them (one column on for UTF-8, two for CP437) after what the caller typed and a telnet
// NOP from the client.
class FarTerminal {
 public:
  FarTerminal(int fd, Terminal kind) : fd_(fd), kind_(kind) {
    thread_ = std::thread([this] { run(); });
  }
  ~FarTerminal() { thread_.join(); }
  FarTerminal(const FarTerminal&) = delete;
  FarTerminal& operator=(const FarTerminal&) = delete;

 private:
  void run() {
    std::string asked;
    while (count(asked) < 2) {
      const std::string more = linetest::readSome(fd_);
      if (more.empty())
        return;
      asked += more;
    }
    if (kind_ == Terminal::Silent)
      return;
    const char* second = kind_ == Terminal::Utf8 ? "\x1b[5;4R" : "\x1b[5;5R";
    linetest::writeAll(fd_, std::string("hi\xff\xf1\x1b[5;3R") + second);
  }
  static int count(const std::string& asked) {
    int reports = 0;
    for (std::size_t at = asked.find("\x1b[6n"); at != std::string::npos;
         at = asked.find("\x1b[6n", at + 1))
      ++reports;
    return reports;
  }

  int fd_;
  Terminal kind_;
  std::thread thread_;
};

// stdin and stdout put back after the line has given them back.
class StdioAs {
 public:
  explicit StdioAs(int fd) : in_(dup(STDIN_FILENO)), out_(dup(STDOUT_FILENO)) {
    dup2(fd, STDIN_FILENO);
    dup2(fd, STDOUT_FILENO);
  }
  ~StdioAs() {
    dup2(in_, STDIN_FILENO);
    dup2(out_, STDOUT_FILENO);
    close(in_);
    close(out_);
  }
  StdioAs(const StdioAs&) = delete;
  StdioAs& operator=(const StdioAs&) = delete;

 private:
  int in_;
  int out_;
};

struct Probed {
  LineCharset chosen = LineCharset::Auto;
  std::string firstKeys; // what the door reads first
  std::chrono::milliseconds took{};
};

// Opens the handed-over line with ",auto", its far end answering as kind does.
Probed probeOver(Handed handed, Terminal kind) {
  int door = -1;
  int far = -1;
  if (handed == Handed::StdioPty) {
    openpty(&far, &door, nullptr, nullptr, nullptr);
  } else {
    int ends[2];
    socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends);
    door = ends[0];
    far = ends[1];
  }
  Probed probed;
  lnx::LineHooks hooks;
  hooks.charsetChosen = [&probed](LineCharset charset) { probed.chosen = charset; };
  {
    FarTerminal terminal(far, kind);
    const auto start = std::chrono::steady_clock::now();
    if (handed == Handed::FdSocket) {
      auto line =
          lnx::openLine(lnx::parseLineSetting("fd:" + std::to_string(door) + ",auto"), hooks);
      probed.took = std::chrono::duration_cast<std::chrono::milliseconds>(
          std::chrono::steady_clock::now() - start);
      probed.firstKeys = kind == Terminal::Silent ? "" : linetest::receiveBytes(*line, 2);
    } else {
      const StdioAs stdio(door);
      auto line = lnx::openLine(lnx::parseLineSetting("stdio,auto"), hooks);
      probed.took = std::chrono::duration_cast<std::chrono::milliseconds>(
          std::chrono::steady_clock::now() - start);
      probed.firstKeys = kind == Terminal::Silent ? "" : linetest::receiveBytes(*line, 2);
      line.reset();
      close(door);
    }
  }
  close(far);
  return probed;
}

TEST(CharsetProbeHandedOver, TheCallersTerminalIsAskedOnEveryHandedOverLine) {
  const struct {
    const char* name;
    Handed handed;
    Terminal terminal;
    LineCharset chosen;
  } rows[] = {
      {"inherited socket, UTF-8", Handed::FdSocket, Terminal::Utf8, LineCharset::Utf8},
      {"inherited socket, CP437", Handed::FdSocket, Terminal::Cp437, LineCharset::Cp437},
      {"stdio socket, UTF-8", Handed::StdioSocket, Terminal::Utf8, LineCharset::Utf8},
      {"stdio pty, CP437", Handed::StdioPty, Terminal::Cp437, LineCharset::Cp437},
      {"stdio pty, UTF-8", Handed::StdioPty, Terminal::Utf8, LineCharset::Utf8},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const Probed probed = probeOver(row.handed, row.terminal);
    EXPECT_EQ(probed.chosen, row.chosen);
    EXPECT_LT(probed.took.count(), lnx::kCharsetProbeBoundMs); // answered, not timed out
    // The caller's type-ahead reaches the door, the client's telnet does not.
    EXPECT_EQ(probed.firstKeys, "hi");
  }
}

TEST(CharsetProbeHandedOver, ATerminalThatNeverAnswersIsCp437AtTheBound) {
  const Probed probed = probeOver(Handed::StdioPty, Terminal::Silent);
  EXPECT_EQ(probed.chosen, LineCharset::Cp437);
  EXPECT_GE(probed.took.count(), lnx::kCharsetProbeBoundMs - 50);
  // Gives up at the bound, not later; the slack is for a loaded machine only.
  EXPECT_LT(probed.took.count(), 5 * lnx::kCharsetProbeBoundMs);
}

} // namespace
