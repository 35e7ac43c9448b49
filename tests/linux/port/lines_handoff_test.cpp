// Lines as a Linux BBS hands them over: telnet on any connection (",telnet"), and a
// terminal on stdio or a descriptor made raw for the door and given back as it was.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <pty.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "linux/layer/HangUpOnSignalLine.h"
#include "linux/net/TcpEndpoint.h"
#include "linux/net/TelnetCodec.h"
#include "linux/os/Signals.h"
#include "linux/port/OpenLine.h"
#include "pc/Line.h"
#include "support/LinePeer.h"

namespace {

using linetest::readBytes;
using linetest::receiveBytes;
using linetest::writeAll;

struct Handed {
  std::unique_ptr<lnx::LinuxLine> line;
  int peer = -1;
};

// Each kind of connection a BBS may hand over, opened with the setting's tail.
Handed overSocketPair(const std::string& tail) {
  int ends[2];
  socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends);
  return {lnx::openLine(lnx::parseLineSetting("fd:" + std::to_string(ends[0]) + tail)), ends[1]};
}

Handed overTcpConnect(const std::string& tail) {
  const int listener = lnx::listenOn("127.0.0.1", 0);
  const std::string port = std::to_string(lnx::localPort(listener));
  Handed handed;
  handed.line = lnx::openLine(lnx::parseLineSetting("tcp-connect:127.0.0.1:" + port + tail));
  handed.peer = lnx::acceptOne(listener, -1);
  close(listener);
  return handed;
}

Handed overTcpListen(const std::string& tail) {
  Handed handed;
  lnx::LineHooks hooks;
  hooks.listening = [&handed](uint16_t port) {
    handed.peer = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connect(handed.peer, reinterpret_cast<sockaddr*>(&address), sizeof address);
  };
  handed.line = lnx::openLine(lnx::parseLineSetting("tcp-listen:127.0.0.1:0" + tail), hooks);
  return handed;
}

TEST(LineHandOff, TelnetRunsOnEveryConnectionThatAsksForIt) {
  const struct {
    const char* name;
    std::function<Handed(const std::string&)> open;
  } kinds[] = {
      {"fd", overSocketPair}, {"tcp-connect", overTcpConnect}, {"tcp-listen", overTcpListen}};
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind.name);
    Handed handed = kind.open(",telnet");
    ASSERT_GE(handed.peer, 0);
    // The opening negotiation comes first, as on telnet-listen.
    lnx::TelnetCodec reference;
    const std::string start = reference.start();
    EXPECT_EQ(readBytes(handed.peer, start.size()), start);
    // The caller's IAC IAC is one 0xFF, its CR NUL a CR, a command is taken away.
    writeAll(handed.peer, std::string("a\xff\xff"
                                      "b\r\0c\xff\xf1"
                                      "d",
                                      10));
    EXPECT_EQ(receiveBytes(*handed.line, 6), "a\xff"
                                             "b\rc"
                                             "d");
    handed.line->send("\xff");
    handed.line->flush();
    EXPECT_EQ(readBytes(handed.peer, 2), "\xff\xff");
    handed.line.reset();
    close(handed.peer);
  }
}

TEST(LineHandOff, WithoutTelnetTheBytesPassAsTheyAre) {
  Handed handed = overSocketPair(",raw,rawkeys");
  writeAll(handed.peer, "\xff\xfb\x01");
  EXPECT_EQ(receiveBytes(*handed.line, 3), "\xff\xfb\x01");
  handed.line.reset();
  close(handed.peer);
}

TEST(LineHandOff, ATerminalIsRawWhileTheDoorHasItAndGivenBackAfter) {
  int master = -1;
  int slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  termios before{};
  ASSERT_EQ(tcgetattr(slave, &before), 0);
  ASSERT_TRUE(before.c_lflag & ECHO); // a pty starts in line mode
  {
    auto line = lnx::openLine(lnx::parseLineSetting("fd:" + std::to_string(dup(slave))));
    termios during{};
    ASSERT_EQ(tcgetattr(slave, &during), 0);
    EXPECT_FALSE(during.c_lflag & (ECHO | ICANON | ISIG | IEXTEN));
    EXPECT_FALSE(during.c_iflag & (ICRNL | IXON));
    EXPECT_FALSE(during.c_oflag & OPOST);
    // Enter and ^C come as typed; the door's LF goes out as sent.
    writeAll(master, "x\r\x03");
    EXPECT_EQ(receiveBytes(*line, 3), "x\r\x03");
    line->send("\n");
    line->flush();
    EXPECT_EQ(readBytes(master, 1), "\n");
  }
  termios after{};
  ASSERT_EQ(tcgetattr(slave, &after), 0);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  close(master);
  close(slave);
}

// What a BBS sees of a descriptor it handed over once the door is done with it: its file
// status flags (shared with the door's copy) and, for a terminal, its settings.
struct Found {
  int flags = -1;
  std::optional<termios> settings;
};

Found foundOn(int fd) {
  Found found;
  found.flags = fcntl(fd, F_GETFL);
  termios settings{};
  if (tcgetattr(fd, &settings) == 0)
    found.settings = settings;
  return found;
}

void expectSame(const Found& after, const Found& before) {
  EXPECT_EQ(after.flags, before.flags);
  ASSERT_EQ(after.settings.has_value(), before.settings.has_value());
  if (before.settings) {
    EXPECT_EQ(after.settings->c_iflag, before.settings->c_iflag);
    EXPECT_EQ(after.settings->c_oflag, before.settings->c_oflag);
    EXPECT_EQ(after.settings->c_lflag, before.settings->c_lflag);
  }
}

enum class End { Closed, DoorHangsUp, PeerHangsUp };

// Ends the line as the door would: closed at the end of the run, hung up by SIGTERM first,
// or after the caller has gone.
void endLine(std::unique_ptr<lnx::LinuxLine> line, End end, int peer) {
  if (end == End::DoorHangsUp) {
    lnx::installSignalHandlers();
    auto stopping = std::make_unique<lnx::HangUpOnSignalLine>(std::move(line));
    raise(SIGTERM);
    linetest::look(*stopping);
    EXPECT_EQ(stopping->modemStatus() & pc::kLineDcd, 0);
    lnx::clearPendingSignal();
    lnx::drainSignalDescriptor();
    lnx::removeSignalHandlers();
    return;
  }
  if (end == End::PeerHangsUp) {
    shutdown(peer, SHUT_RDWR);
    while (linetest::look(*line, linetest::kWaitMs) && (line->modemStatus() & pc::kLineDcd)) {
    }
    EXPECT_EQ(line->modemStatus() & pc::kLineDcd, 0);
  }
}

TEST(LineHandOff, WhatTheBbsHandedOverIsGivenBackAsFound) {
  const struct {
    const char* name;
    bool terminal;
    bool stdio;
    End end;
  } rows[] = {
      {"socket closed", false, false, End::Closed},
      {"socket, SIGTERM", false, false, End::DoorHangsUp},
      {"socket, caller gone", false, false, End::PeerHangsUp},
      {"terminal closed", true, false, End::Closed},
      {"terminal, SIGTERM", true, false, End::DoorHangsUp},
      {"stdio terminal closed", true, true, End::Closed},
      {"stdio terminal, SIGTERM", true, true, End::DoorHangsUp},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    int bbs = -1; // the BBS's own copy of what it handed over
    int peer = -1;
    if (row.terminal) {
      ASSERT_EQ(openpty(&peer, &bbs, nullptr, nullptr, nullptr), 0);
    } else {
      int ends[2];
      ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
      bbs = ends[0];
      peer = ends[1];
    }
    const Found before = foundOn(bbs);
    const int savedIn = dup(STDIN_FILENO);
    const int savedOut = dup(STDOUT_FILENO);
    std::string setting = "fd:" + std::to_string(dup(bbs));
    if (row.stdio) {
      dup2(bbs, STDIN_FILENO);
      dup2(bbs, STDOUT_FILENO);
      setting = "stdio";
    }
    auto line = lnx::openLine(lnx::parseLineSetting(setting + ",rawkeys"));
    const Found during = foundOn(bbs);
    endLine(std::move(line), row.end, peer);
    dup2(savedIn, STDIN_FILENO);
    dup2(savedOut, STDOUT_FILENO);
    EXPECT_TRUE(during.flags & O_NONBLOCK);
    expectSame(foundOn(bbs), before);
    for (int fd : {savedIn, savedOut, bbs, peer})
      close(fd);
  }
}

// An end that destroys nothing (std::exit) gives the descriptor back too.
TEST(LineHandOff, AnExitGivesTheDescriptorBack) {
  int ends[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
  const Found before = foundOn(ends[0]);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    static auto* line =
        lnx::openLine(lnx::parseLineSetting("fd:" + std::to_string(dup(ends[0])) + ",rawkeys"))
            .release(); // never destroyed
    std::exit(fcntl(ends[0], F_GETFL) & O_NONBLOCK && line != nullptr ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "made non-blocking in the run";
  expectSame(foundOn(ends[0]), before);
  close(ends[0]);
  close(ends[1]);
}

} // namespace
