// The passive telnet layer of a handed-over line: the peer's telnet taken out, nothing of
// its own sent, 0xFF doubled only once the peer has shown it speaks telnet.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "linux/net/TelnetCodec.h"
#include "linux/net/TelnetLine.h"
#include "support/LinePeer.h"

namespace {

using lnx::TelnetCodec;
using namespace std::string_literals;

TEST(TelnetPassive, ThePeersTelnetIsTakenOutAndNeverAnswered) {
  const struct {
    const char* name;
    std::string wire;
    std::string data;
    bool peerSpoke;
  } rows[] = {
      {"plain bytes, CR LF and CR NUL left to the keys", "ab\r\ncd\r\0e"s, "ab\r\ncd\r\0e"s, false},
      {"option requests",
       "a\xff\xfb\x01"
       "b\xff\xfd\x03\xff\xfc\x18\xff\xfe\x1f"
       "c",
       "abc", true},
      {"a subnegotiation, its IAC IAC inside",
       "a\xff\xfa\x18\x00xt\xff\xffm\xff\xf0"
       "b"s,
       "ab", true},
      {"two-byte commands",
       "a\xff\xf1\xff\xf9\xff\xf3"
       "b",
       "ab", true},
      {"IAC IAC is one 0xFF",
       "a\xff\xff"
       "b",
       "a\xff"
       "b",
       false},
      {"0xFF before a byte that is no command is data",
       "a\xff"
       "bc\xff\x7f",
       "a\xff"
       "bc\xff\x7f",
       false},
      {"a CP437 block after 0xFF", "\xff\xdb\xdb", "\xff\xdb\xdb", false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    for (std::size_t cut = 0; cut <= row.wire.size(); ++cut) {
      TelnetCodec codec(TelnetCodec::Mode::Passive);
      EXPECT_EQ(codec.start(), "");
      std::string data = codec.decode(row.wire.substr(0, cut));
      data += codec.decode(row.wire.substr(cut));
      EXPECT_EQ(data, row.data) << "cut at " << cut;
      EXPECT_EQ(codec.takeReplies(), "");
      EXPECT_EQ(codec.peerSpokeTelnet(), row.peerSpoke);
      EXPECT_EQ(codec.toWire("x\xffy"), row.peerSpoke ? "x\xff\xffy" : "x\xffy");
    }
  }
}

// On a real socket: nothing goes out when the line is made, the door's 0xFF is one byte
// until the client sends a command, and doubled after.
TEST(TelnetPassive, ALineDoublesIacOnlyOnceThePeerSpeaksTelnet) {
  int ends[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
  const int peer = ends[1];
  lnx::TelnetLine line(ends[0], ends[0], lnx::ByteStream::Ownership::Owned, 0,
                       TelnetCodec::Mode::Passive);
  line.send("\xff"
            "a");
  line.flush();
  EXPECT_EQ(linetest::readBytes(peer, 2), "\xff"
                                          "a"); // no negotiation before it
  linetest::writeAll(peer, "k\xff\xfd\x01"
                           "e");
  EXPECT_EQ(linetest::receiveBytes(line, 2), "ke");
  line.send("\xff"
            "b");
  line.flush();
  EXPECT_EQ(linetest::readSome(peer), "\xff\xff"
                                      "b"); // and no answer to DO ECHO
  close(peer);
}

} // namespace
