/*
 * Exercises a telnet codec from both sides: the option answers it gives a client and the plain
 * data it leaves after taking telnet out. Client bytes go in through decode(), which returns the
 * data, while answers collect in the codec until takeReplies() hands them over. Parse and option
 * state carries over from one decode() call to the next, so each case builds its own codec. Two
 * parameterized tables hold most cases, one for negotiation and one for decoding.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "linux/net/TelnetCodec.h"

namespace {

using lnx::TelnetCodec;

// The braces list single characters, so an option of zero stays in the string; built from a C
// string it would end there. The casts are needed because braces reject narrowing uint8_t to char.
std::string cmd(uint8_t verb, uint8_t option) {
  return {static_cast<char>(lnx::kTelnetIac), static_cast<char>(verb), static_cast<char>(option)};
}

// Joined with + rather than written inside a literal, because a hex escape swallows following hex
// digits: "\xffb" would not be 0xFF and then b.
const std::string kIac(1, static_cast<char>(255));
constexpr uint8_t kWill = lnx::kTelnetWill, kWont = lnx::kTelnetWont, kDo = lnx::kTelnetDo,
                  kDont = lnx::kTelnetDont;
constexpr uint8_t kBinary = lnx::kTelnetOptBinary, kEcho = lnx::kTelnetOptEcho,
                  kSga = lnx::kTelnetOptSuppressGoAhead;
constexpr uint8_t kNaws = 31, kLinemode = 34, kTtype = 24;

TEST(TelnetCodec, StartOffersCharacterModeAndBinaryOnce) {
  TelnetCodec codec;
  // Suppress-go-ahead and binary are asked for in both directions, echo only as something the door
  // does.
  EXPECT_EQ(codec.start(), cmd(kWill, kEcho) + cmd(kWill, kSga) + cmd(kDo, kSga) +
                               cmd(kWill, kBinary) + cmd(kDo, kBinary));
  EXPECT_EQ(codec.start(), "");
}

struct Negotiation {
  const char* name;
  bool started;      // start() sent before the client's bytes
  std::string in;    // the client's bytes
  std::string reply; // what the door answers
};

class TelnetNegotiation : public testing::TestWithParam<Negotiation> {};

// Rows contain commands only, so decode() must return no data. The offers come back from start()
// itself and are not queued, which is why a started row can still expect an empty reply.
TEST_P(TelnetNegotiation, Answers) {
  const Negotiation& row = GetParam();
  TelnetCodec codec;
  if (row.started) {
    codec.start();
  }
  EXPECT_EQ(codec.decode(row.in), "");
  EXPECT_EQ(codec.takeReplies(), row.reply);
}

// The name becomes part of the test's name, so it must be unique in the table and hold only
// letters, digits and underscores. Direction matters in the rows: DO ECHO is agreed to, but WILL
// ECHO is refused with DONT.
INSTANTIATE_TEST_SUITE_P(
    Table, TelnetNegotiation,
    testing::Values(
        // Answers to our own offers confirm them and need no reply.
        Negotiation{"AcceptsOffers", true,
                    cmd(kDo, kEcho) + cmd(kDo, kSga) + cmd(kWill, kSga) + cmd(kDo, kBinary) +
                        cmd(kWill, kBinary),
                    ""},
        Negotiation{"RefusalOfOfferIsQuiet", true, cmd(kDont, kEcho) + cmd(kWont, kBinary), ""},
        // Requests for what we support, unprompted, are agreed to.
        Negotiation{"AgreesUnprompted", false,
                    cmd(kDo, kEcho) + cmd(kWill, kSga) + cmd(kDo, kBinary),
                    cmd(kWill, kEcho) + cmd(kDo, kSga) + cmd(kWill, kBinary)},
        // Everything else is refused, each request once.
        Negotiation{"RefusesUnknown", true,
                    cmd(kWill, kNaws) + cmd(kWill, kTtype) + cmd(kDo, kLinemode) +
                        cmd(kWill, kEcho) + cmd(kDo, 200),
                    cmd(kDont, kNaws) + cmd(kDont, kTtype) + cmd(kWont, kLinemode) +
                        cmd(kDont, kEcho) + cmd(kWont, 200)},
        // Repeats of a state already in force get no answer: no reply loops.
        Negotiation{"NoLoopOnRepeats", true,
                    cmd(kDo, kEcho) + cmd(kDo, kEcho) + cmd(kWill, kBinary) + cmd(kWill, kBinary) +
                        cmd(kWont, kNaws) + cmd(kDont, kLinemode),
                    ""},
        // Switching an agreed option off is acknowledged once.
        Negotiation{"AcknowledgesSwitchOff", true,
                    cmd(kDo, kEcho) + cmd(kDont, kEcho) + cmd(kDont, kEcho) + cmd(kWill, kSga) +
                        cmd(kWont, kSga) + cmd(kWont, kSga),
                    cmd(kWont, kEcho) + cmd(kDont, kSga)}),
    [](const testing::TestParamInfo<Negotiation>& info) { return info.param.name; });

struct Decoding {
  const char* name;
  std::string in;
  std::string data;
};

class TelnetDecoding : public testing::TestWithParam<Decoding> {};

TEST_P(TelnetDecoding, WholeAndSplitAtEveryByte) {
  const Decoding& row = GetParam();
  {
    TelnetCodec codec;
    EXPECT_EQ(codec.decode(row.in), row.data) << "in one piece";
  }
  TelnetCodec codec;
  std::string data;
  // One byte per call puts a read boundary inside every command and after every CR, so the result
  // must not depend on how the bytes arrive.
  for (char c : row.in) {
    data += codec.decode(std::string(1, c));
  }
  EXPECT_EQ(data, row.data) << "one byte per read";
}

// Inputs holding a NUL after CR give their length, since a plain literal would be cut at it. In
// BrokenSubnegotiationEndsAtCommand the IAC WILL ends the block without IAC SE, so "xx" is dropped
// and "b" is data again.
INSTANTIATE_TEST_SUITE_P(
    Table, TelnetDecoding,
    testing::Values(
        Decoding{"Plain", "hello", "hello"},
        Decoding{"IacIac", "a" + kIac + kIac + "b",
                 "a\xff"
                 "b"},
        Decoding{"CrNul", std::string("a\r\0b", 4), "a\rb"},
        Decoding{"CrLfIsCrForNvtClient", "a\r\nb", "a\rb"},
        Decoding{"CrCr", std::string("\r\r\0", 3), "\r\r"}, Decoding{"LfAlone", "a\nb", "a\nb"},
        Decoding{"CommandsDropped",
                 "a" + kIac + "\xf1" + kIac + "\xf9" + kIac + "\xf6" + kIac + "\xf3" + "b", "ab"},
        Decoding{"OptionsInData", "x" + cmd(kWill, kNaws) + "y" + cmd(kDo, kEcho) + "z", "xyz"},
        Decoding{"SubnegotiationSkipped",
                 "a" + kIac + "\xfa\x1f\x00\x50\x00\x18" + kIac + "\xf0" + "b", "ab"},
        Decoding{"SubnegotiationWithEscapedIac",
                 "a" + kIac + "\xfa\x18" + kIac + kIac + "x" + kIac + "\xf0" + "b", "ab"},
        Decoding{"BrokenSubnegotiationEndsAtCommand",
                 "a" + kIac + "\xfa\x18xx" + cmd(kWill, kNaws) + "b", "ab"},
        Decoding{"CrThenIac", "\r" + kIac + kIac, "\r\xff"}),
    [](const testing::TestParamInfo<Decoding>& info) { return info.param.name; });

TEST(TelnetCodec, BinaryClientKeepsLfAfterCr) {
  TelnetCodec codec;
  codec.start();
  // Accepts the DO BINARY that start() offered, which switches the client's direction to binary.
  codec.decode(cmd(kWill, kBinary));
  EXPECT_TRUE(codec.remoteEnabled(kBinary));
  // Four bytes in, three out: LF after CR is now kept, but NUL after CR is still dropped.
  EXPECT_EQ(codec.decode(std::string("\r\n\r\0", 4)), "\r\n\r");
}

TEST(TelnetCodec, EndlessSubnegotiationGivesUpAtItsBound) {
  TelnetCodec codec;
  // No IAC SE ever follows. Without a limit the codec would swallow all later input, "after"
  // included.
  std::string in = kIac + "\xfa\x18" + std::string(TelnetCodec::kSubnegotiationLimitBytes, 'x');
  EXPECT_EQ(codec.decode(in), "");
  EXPECT_EQ(codec.decode("after"), "after");
}

TEST(TelnetCodec, RepliesSpanSplitCommands) {
  TelnetCodec codec;
  std::string in = "a" + cmd(kWill, kNaws) + "b";
  std::string data;
  for (char c : in) {
    data += codec.decode(std::string(1, c));
  }
  EXPECT_EQ(data, "ab");
  // The command came in three reads yet earns one answer, and taking it empties the queue.
  EXPECT_EQ(codec.takeReplies(), cmd(kDont, kNaws));
  EXPECT_EQ(codec.takeReplies(), "");
}

// CR LF and CR NUL go out unchanged; only 0xFF grows, so the five bytes of the first case become
// six.
TEST(TelnetCodec, EncodeDoublesIacOnly) {
  EXPECT_EQ(TelnetCodec::encode("a\xff\r\nb"), "a\xff\xff\r\nb");
  EXPECT_EQ(TelnetCodec::encode(std::string("\r\0", 2)), std::string("\r\0", 2));
}

} // namespace
