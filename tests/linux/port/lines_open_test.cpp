/*
 * Opens real lines from setting strings and talks through them to the far end, which the same test
 * holds as a loopback TCP socket or one half of a socket pair. It all runs on one thread, so
 * whatever a blocking call waits for is put in place beforehand. expectTalks is the shared
 * exchange: modem status, then bytes each way. Other tests cover how a wait or a failed open ends
 * and what becomes of the descriptors afterwards.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include "linux/port/OpenLine.h"
#include "linux/net/TelnetCodec.h"
#include "support/LinePeer.h"

namespace {

using linetest::readable;
using linetest::readBytes;
using linetest::receiveBytes;
using linetest::writeAll;

constexpr uint8_t kAllUp = pc::kLineCts | pc::kLineDsr | pc::kLineDcd;

// Takes the port in host order and returns a connected descriptor the test must close, or -1 on
// failure. The tests read that -1 as proof that a listening socket is gone.
int connectLoopback(uint16_t port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// Needs a peer with nothing left unread, because the four bytes read at the end come from the
// front of the stream.
void expectTalks(lnx::LinuxLine& line, int peer) {
  EXPECT_EQ(line.modemStatus(), kAllUp);
  writeAll(peer, "ping");
  EXPECT_EQ(receiveBytes(line, 4), "ping");
  line.send("pong");
  line.flush();
  EXPECT_EQ(readBytes(peer, 4), "pong");
}

// The caller dials in from the listening hook: the connection waits in the backlog
// until the line accepts it, so no thread is needed.
struct DialIn {
  int caller = -1;
  uint16_t port = 0;
  std::string answered;
  lnx::LineHooks hooks() {
    lnx::LineHooks hooks;
    hooks.listening = [this](uint16_t bound) {
      port = bound;
      caller = connectLoopback(bound);
    };
    hooks.answered = [this](const std::string& peer) { answered = peer; };
    return hooks;
  }
  ~DialIn() { close(caller); }
};

TEST(OpenLine, TcpListenAnswersOneCallerThenStopsListening) {
  DialIn dial;
  auto line = lnx::openLine(lnx::parseLineSetting("tcp-listen:127.0.0.1:0"), dial.hooks());
  ASSERT_GE(dial.caller, 0);
  // rfind at position 0 is a prefix test; the system picks the caller's own port, so what follows
  // the colon isn't compared.
  EXPECT_EQ(dial.answered.rfind("127.0.0.1:", 0), 0u) << dial.answered;
  EXPECT_FALSE(readable(dial.caller, 0)); // raw TCP: no negotiation
  expectTalks(*line, dial.caller);
  EXPECT_EQ(connectLoopback(dial.port), -1); // the listening socket is closed
}

TEST(OpenLine, TelnetListenNegotiatesWithTheCaller) {
  DialIn dial;
  auto line =
      lnx::openLine(lnx::parseLineSetting("telnet-listen:127.0.0.1:0,bps=38400"), dial.hooks());
  ASSERT_GE(dial.caller, 0);
  std::string offer = lnx::TelnetCodec().start();
  // Taking the offer off the stream here also keeps expectTalks from reading negotiation in place
  // of pong.
  EXPECT_EQ(readBytes(dial.caller, offer.size()), offer);
  // 38400 bits per second at ten bits a character makes 3840.
  EXPECT_EQ(line->charactersPerSecond(), 3840u);
  expectTalks(*line, dial.caller);
}

TEST(OpenLine, ListenWaitEndsOnTheInterruptDescriptor) {
  int signal = eventfd(1, EFD_CLOEXEC); // already readable: SIGTERM came in the wait
  lnx::LineHooks hooks;
  hooks.interruptFd = signal;
  uint16_t port = 0;
  hooks.listening = [&port](uint16_t bound) { port = bound; };
  EXPECT_THROW(lnx::openLine(lnx::parseLineSetting("telnet-listen:127.0.0.1:0"), hooks),
               lnx::LineWaitInterrupted);
  // A port was reported, so the line was already listening when the wait broke off; the failed
  // connection then shows that socket closed.
  EXPECT_NE(port, 0);
  EXPECT_EQ(connectLoopback(port), -1);
  close(signal);
}

TEST(OpenLine, ListenFailureNamesTheAddress) {
  int holder = lnx::listenOn("127.0.0.1", 0);
  std::string setting = "tcp-listen:127.0.0.1:" + std::to_string(lnx::localPort(holder));
  try {
    lnx::openLine(lnx::parseLineSetting(setting));
    ADD_FAILURE() << "listened twice on one port";
  } catch (const std::runtime_error& error) {
    EXPECT_NE(std::string(error.what()).find("127.0.0.1:"), std::string::npos) << error.what();
  }
  close(holder);
}

TEST(OpenLine, TcpConnectCallsOut) {
  int listener = lnx::listenOn("127.0.0.1", 0);
  uint16_t port = lnx::localPort(listener);
  auto line = lnx::openLine(lnx::parseLineSetting("tcp-connect:127.0.0.1:" + std::to_string(port)));
  int far = lnx::acceptOne(listener, -1);
  expectTalks(*line, far);
  close(far);
  linetest::look(*line, linetest::kWaitMs);
  EXPECT_EQ(line->receive(), std::nullopt);
  EXPECT_EQ(line->modemStatus() & pc::kLineDcd, 0);
  // Nothing listens there any more.
  EXPECT_THROW(
      lnx::openLine(lnx::parseLineSetting("tcp-connect:127.0.0.1:" + std::to_string(port))),
      std::runtime_error);
}

TEST(OpenLine, InheritedDescriptorIsTheCaller) {
  int ends[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
  auto line = lnx::openLine(lnx::parseLineSetting("fd:" + std::to_string(ends[0])));
  expectTalks(*line, ends[1]);
  // Hangs up while the line object still lives, so the closed descriptor seen below isn't the
  // destructor's work.
  line->setModemControl(0);
  char byte;
  // Checked first because the read would block if the line had not hung up; its 0 means end of
  // stream.
  ASSERT_TRUE(readable(ends[1]));
  EXPECT_EQ(read(ends[1], &byte, 1), 0);
  EXPECT_EQ(fcntl(ends[0], F_GETFD), -1); // the line closed it
  close(ends[1]);
  EXPECT_THROW(lnx::openLine(lnx::parseLineSetting("fd:" + std::to_string(ends[0]))),
               std::runtime_error);
}

TEST(OpenLine, StdioIsBorrowedNotClosed) {
  int ends[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
  // Without this, test output still buffered would go into the socket once descriptor 1 is
  // replaced.
  fflush(stdout);
  int savedIn = dup(STDIN_FILENO);
  int savedOut = dup(STDOUT_FILENO);
  dup2(ends[0], STDIN_FILENO);
  dup2(ends[0], STDOUT_FILENO);
  {
    auto line = lnx::openLine(lnx::parseLineSetting("stdio"));
    expectTalks(*line, ends[1]);
  }
  // Results are stored and checked once stdout is restored, since a failure message printed now
  // would go into the socket.
  bool stillOpen = fcntl(STDIN_FILENO, F_GETFD) != -1 && fcntl(STDOUT_FILENO, F_GETFD) != -1;
  bool blocking = !(fcntl(STDIN_FILENO, F_GETFL) & O_NONBLOCK);
  dup2(savedIn, STDIN_FILENO);
  dup2(savedOut, STDOUT_FILENO);
  close(savedIn);
  close(savedOut);
  close(ends[0]);
  close(ends[1]);
  EXPECT_TRUE(stillOpen);
  EXPECT_TRUE(blocking); // the descriptors' flags are given back
}

TEST(OpenLine, Utf8SettingTranslatesBothWays) {
  int ends[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
  auto line = lnx::openLine(lnx::parseLineSetting("fd:" + std::to_string(ends[0]) + ",utf8"));
  line->send("\xc4\x1b[1m\r\n");
  line->flush();
  std::string expected = "\xe2\x94\x80\x1b[1m\r\n"; // U+2500, then the sequence untouched
  EXPECT_EQ(readBytes(ends[1], expected.size()), expected);
  writeAll(ends[1], "\xc3");
  EXPECT_EQ(line->receive(), std::nullopt); // half a character waits
  // A9 completes C3 A9, which is U+00E9 and 0x82 in CP437; with the x, three bytes written come
  // out as two.
  writeAll(ends[1], "\xa9x");
  EXPECT_EQ(receiveBytes(*line, 2), "\x82x"); // é
  close(ends[1]);
}

TEST(OpenLine, ClosingLeavesTheBbsItsCallerAndSendsTheLastWords) {
  int ends[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
  // Both numbers share one socket: closing the copy leaves the connection up, while a shutdown
  // through it would cut off the BBS too.
  int handedToDoor = dup(ends[0]); // the BBS keeps ends[0]
  {
    auto line = lnx::openLine(lnx::parseLineSetting("fd:" + std::to_string(handedToDoor)));
    line->send("goodbye"); // never flushed by the door
  }
  EXPECT_EQ(readBytes(ends[1], 7), "goodbye");
  writeAll(ends[1], "back at the BBS");
  EXPECT_EQ(readBytes(ends[0], 15), "back at the BBS");
  close(ends[0]);
  close(ends[1]);
}

} // namespace
