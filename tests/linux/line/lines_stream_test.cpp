/*
 * Runs the plain and the telnet stream line over a socket pair, with the test as the caller on the
 * other end. Output is queued by send() and pushed by flush(); the end of the connection is
 * noticed by the wait that look() performs, not by receive(). The carrier can fall in three ways
 * here: the caller closes, the door drops DTR, or the caller stops reading until too much output
 * is held. The telnet tests add the opening offer, the answers to the client and the doubling of
 * 0xFF.
 */
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include "linux/line/StreamLine.h"
#include "linux/net/TelnetCodec.h"
#include "linux/net/TelnetLine.h"
#include "support/LinePeer.h"

namespace {

using linetest::readable;
using linetest::readBytes;
using linetest::receiveBytes;
using linetest::writeAll;
using lnx::ByteStream;

// Comparing the whole status with this also checks that RI stays clear.
constexpr uint8_t kAllUp = pc::kLineCts | pc::kLineDsr | pc::kLineDcd;

// A line on one end of a socket pair; the test is the caller on the other.
template <typename LineType> struct Connected {
  int peer = -1;
  std::unique_ptr<LineType> line;

  explicit Connected(uint32_t bitsPerSecond = lnx::kDefaultBitsPerSecond) {
    int ends[2];
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
    peer = ends[1];
    // One socket serves as both input and output and is handed over to the line, so the fixture
    // closes only the peer end.
    line =
        std::make_unique<LineType>(ends[0], ends[0], ByteStream::Ownership::Owned, bitsPerSecond);
  }
  ~Connected() {
    // The line goes first, so that anything it still sends while closing finds an open peer.
    line.reset();
    close(peer);
  }
};

TEST(StreamLine, CarriesBytesBothWays) {
  Connected<lnx::StreamLine> c;
  EXPECT_EQ(c.line->modemStatus(), kAllUp);
  // With nothing waiting, receive() returns empty at once instead of blocking.
  EXPECT_EQ(c.line->receive(), std::nullopt);
  writeAll(c.peer, std::string("ab\0\xff\r", 5));
  EXPECT_EQ(receiveBytes(*c.line, 5), std::string("ab\0\xff\r", 5));
  EXPECT_EQ(c.line->receive(), std::nullopt);
  c.line->send(std::string("x\xff\0", 3));
  c.line->flush();
  EXPECT_EQ(readBytes(c.peer, 3), std::string("x\xff\0", 3));
}

TEST(StreamLine, BatchesUntilFlush) {
  Connected<lnx::StreamLine> c;
  for (char ch : std::string("batch")) {
    c.line->send(std::string(1, ch));
  }
  // Five one-byte sends are still held in the line; the zero timeout asks only about this moment.
  EXPECT_FALSE(readable(c.peer, 0));
  c.line->flush();
  EXPECT_EQ(linetest::readSome(c.peer), "batch"); // one write
}

TEST(StreamLine, PacesAtConfiguredSpeed) {
  // Ten bits count as one character, so 38400 gives 3840, and a speed of 0 gives 0. The temporary
  // fixture lives until the end of the statement, which keeps its line valid for the call.
  EXPECT_EQ(Connected<lnx::StreamLine>().line->charactersPerSecond(), 11520u);
  EXPECT_EQ(Connected<lnx::StreamLine>(38400).line->charactersPerSecond(), 3840u);
  EXPECT_EQ(Connected<lnx::StreamLine>(0).line->charactersPerSecond(), 0u);
}

TEST(StreamLine, PeerClosingDropsCarrierForGood) {
  // Both orders must end alike, whether or not the door tries to receive between the caller's
  // close and the wait.
  for (bool readFirst : {true, false}) {
    Connected<lnx::StreamLine> c;
    writeAll(c.peer, "bye");
    EXPECT_EQ(receiveBytes(*c.line, 3), "bye");
    close(c.peer);
    // Keeps the destructor from closing this number again, which by then could belong to another
    // descriptor.
    c.peer = -1;
    if (readFirst) {
      EXPECT_EQ(c.line->receive(), std::nullopt); // nothing looks at the socket here
      EXPECT_EQ(c.line->modemStatus(), kAllUp) << "the carrier is the wait's to drop";
    }
    EXPECT_TRUE(linetest::look(*c.line, linetest::kWaitMs));
    EXPECT_EQ(c.line->modemStatus() & pc::kLineDcd, 0) << "readFirst " << readFirst;
    EXPECT_EQ(c.line->modemStatus() & pc::kLineDsr, 0);
    EXPECT_FALSE(linetest::look(*c.line)) << "a closed line is not watched";
    // Output after the loss must go nowhere without harm: a plain write to a closed peer can raise
    // SIGPIPE and end the process.
    c.line->send("lost");
    c.line->flush();
    EXPECT_EQ(c.line->receive(), std::nullopt);
  }
}

TEST(StreamLine, DtrLowHangsUpThePeer) {
  Connected<lnx::StreamLine> c;
  c.line->setModemControl(pc::kLineDtr | pc::kLineRts);
  EXPECT_EQ(c.line->modemStatus(), kAllUp);
  c.line->setModemControl(pc::kLineRts);
  // The door's own hang-up shows at once, with no look() needed.
  EXPECT_EQ(c.line->modemStatus() & pc::kLineDcd, 0);
  ASSERT_TRUE(readable(c.peer));
  char byte;
  EXPECT_EQ(read(c.peer, &byte, 1), 0);  // the caller sees the hang-up
  c.line->setModemControl(pc::kLineDtr); // raising DTR again calls no one back
  EXPECT_EQ(c.line->modemStatus() & pc::kLineDcd, 0);
}

TEST(StreamLine, KeepsWhatThePeerCannotTakeYet) {
  Connected<lnx::StreamLine> c;
  std::string big;
  // Counting numbers make a lost, repeated or swapped piece show up in the comparison. 600 KiB is
  // meant to exceed what the socket takes in one go.
  for (int i = 0; big.size() < 600 * 1024; ++i) {
    big += std::to_string(i) + ",";
  }
  c.line->send(big);
  c.line->flush();
  std::string got;
  while (got.size() < big.size()) {
    std::string part = linetest::readSome(c.peer);
    ASSERT_FALSE(part.empty()) << "stalled after " << got.size();
    got += part;
    // Each read makes room in the socket, and this flush moves more of the held output into it;
    // without it the loop would stall.
    c.line->flush();
  }
  EXPECT_EQ(got, big);
  EXPECT_EQ(c.line->modemStatus(), kAllUp);
}

TEST(StreamLine, PeerThatNeverReadsIsADeadCarrier) {
  Connected<lnx::StreamLine> c;
  // 64 rounds of 64 KiB make 4 MiB at most, so the loop ends even if the carrier never falls.
  const std::string chunk(64 * 1024, 'x');
  std::size_t sent = 0;
  // Socket buffers hold well under 4 MiB; past them and the out bound the call is dead.
  for (int i = 0; i < 64 && (c.line->modemStatus() & pc::kLineDcd); ++i) {
    c.line->send(chunk);
    c.line->flush();
    sent += chunk.size();
  }
  EXPECT_EQ(c.line->modemStatus() & pc::kLineDcd, 0);
  // The carrier must not fall early: more than the output limit has been sent by then.
  EXPECT_GT(sent, ByteStream::kOutLimitBytes);
}

// The test plays a telnet client on the other end of the socket.
TEST(TelnetLine, NegotiatesAndEscapes) {
  using lnx::TelnetCodec;
  // Builds a three-byte command: IAC (0xFF), the verb, the option.
  auto cmd = [](uint8_t verb, uint8_t option) {
    return std::string{'\xff', static_cast<char>(verb), static_cast<char>(option)};
  };
  Connected<lnx::TelnetLine> c;
  // A second codec supplies the expected offer, so the test does not repeat its bytes.
  TelnetCodec expected;
  std::string offer = expected.start();
  EXPECT_EQ(readBytes(c.peer, offer.size()), offer);
  EXPECT_FALSE(readable(c.peer, 0));

  // The client agrees to everything offered and asks for window size and terminal type.
  writeAll(c.peer, cmd(lnx::kTelnetDo, lnx::kTelnetOptEcho) +
                       cmd(lnx::kTelnetDo, lnx::kTelnetOptSuppressGoAhead) +
                       cmd(lnx::kTelnetWill, lnx::kTelnetOptSuppressGoAhead) +
                       cmd(lnx::kTelnetDo, lnx::kTelnetOptBinary) +
                       cmd(lnx::kTelnetWill, lnx::kTelnetOptBinary) + cmd(lnx::kTelnetWill, 31) +
                       cmd(lnx::kTelnetWill, 24) + "hi\xff\xff");
  // Of the 25 bytes written, seven commands take 21 and the doubled 0xFF counts once, which leaves
  // three for the door.
  EXPECT_EQ(receiveBytes(*c.line, 3), "hi\xff");
  // The refusals go out at once, without the door sending anything.
  std::string refusals = cmd(lnx::kTelnetDont, 31) + cmd(lnx::kTelnetDont, 24);
  // These are the first bytes after the offer, so the client's five agreements drew no reply;
  // answering them could start an endless exchange.
  EXPECT_EQ(readBytes(c.peer, refusals.size()), refusals);
  EXPECT_TRUE(c.line->codec().localEnabled(lnx::kTelnetOptEcho));
  EXPECT_TRUE(c.line->codec().remoteEnabled(lnx::kTelnetOptBinary));

  c.line->send("\xff\r\n");
  c.line->flush();
  // Only the 0xFF is doubled, so three bytes become four; CR LF passes unchanged.
  EXPECT_EQ(readBytes(c.peer, 4), "\xff\xff\r\n");
  EXPECT_FALSE(readable(c.peer, 0));
}

TEST(TelnetLine, CarrierIsTheConnection) {
  Connected<lnx::TelnetLine> c;
  EXPECT_EQ(c.line->modemStatus(), kAllUp);
  c.line->setModemControl(0);
  EXPECT_EQ(c.line->modemStatus() & pc::kLineDcd, 0);
  // Asks for more than can come, so the read ends at the close; the 15 bytes are five three-byte
  // commands.
  std::string rest = readBytes(c.peer, 100); // the offer, then end of file
  EXPECT_EQ(rest.size(), 15u);
}

} // namespace
