// Lines as a Linux BBS hands them over: telnet on any connection (",telnet"), and a
// terminal on stdio or a descriptor made raw for the door and given back as it was.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <pty.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>

#include "linux/line/OpenLine.h"
#include "linux/line/TcpEndpoint.h"
#include "linux/line/TelnetCodec.h"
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
  Handed handed = overSocketPair(",rawkeys");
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

} // namespace
