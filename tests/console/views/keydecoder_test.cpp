#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/views/KeyDecoder.h"

namespace {

using Keys = std::vector<std::string>;

std::string ext(uint8_t scanCode) { return std::string{'\0', static_cast<char>(scanCode)}; }

Keys takeAll(lnx::KeyDecoder& decoder) {
  Keys keys;
  while (decoder.hasKey()) {
    keys.push_back(decoder.takeKey());
  }
  return keys;
}

// Bytes arriving in one read, then a quiet moment long enough to end a lone ESC.
Keys decode(const std::string& bytes) {
  lnx::KeyDecoder decoder;
  decoder.feed(bytes, 1000);
  decoder.poll(1000 + lnx::KeyDecoder::kEscapeTimeoutMs);
  return takeAll(decoder);
}

TEST(KeyDecoder, BytesToPcKeys) {
  struct Row {
    std::string bytes;
    Keys keys;
  };
  const Row rows[] = {
      {"a", {"a"}},
      {"\x03", {"\x03"}}, // Ctrl-C is a key, not a signal
      {"\x7f", {"\b"}},
      {"\b", {"\b"}},
      {"\r", {"\r"}},
      {"\n", {"\r"}},
      {"\r\n", {"\r"}},
      {"\n\n", {"\r", "\r"}},
      {"\r\r", {"\r", "\r"}},
      {std::string(1, '\0'), {}},
      {"\x1b", {"\x1b"}},
      {"\x1b\x1b", {"\x1b", "\x1b"}},
      {"\x1b[A", {ext(72)}},
      {"\x1b[B", {ext(80)}},
      {"\x1b[C", {ext(77)}},
      {"\x1b[D", {ext(75)}},
      {"\x1bOA", {ext(72)}},
      {"\x1bOD", {ext(75)}},
      {"\x1b[1;5A", {ext(72)}},
      {"\x1b[H", {ext(71)}},
      {"\x1b[F", {ext(79)}},
      {"\x1bOH", {ext(71)}},
      {"\x1b[1~", {ext(71)}},
      {"\x1b[2~", {ext(82)}},
      {"\x1b[3~", {ext(83)}},
      {"\x1b[4~", {ext(79)}},
      {"\x1b[5~", {ext(73)}},
      {"\x1b[6~", {ext(81)}},
      {"\x1b[7~", {ext(71)}},
      {"\x1b[8~", {ext(79)}},
      {"\x1bOP", {ext(59)}},
      {"\x1bOS", {ext(62)}},
      {"\x1b[11~", {ext(59)}},
      {"\x1b[15~", {ext(63)}},
      {"\x1b[17~", {ext(64)}},
      {"\x1b[21~", {ext(68)}},
      {"\x1b[3;2~", {ext(83)}},
      {"\x1b[[A", {ext(59)}},
      {"\x1b[[E", {ext(63)}},
      {"\x1b[Z", {ext(15)}},
      {"a\x1b[Ab", {"a", ext(72), "b"}},
      {"\x1b\x1b[B", {"\x1b", ext(80)}},
      // Unknown sequences vanish whole.
      {"\x1b[16~", {}},
      {"\x1b[99~", {}},
      {"\x1b[200~", {}},
      {"\x1b[?1;2c", {}},
      {"\x1b[<0;10;5M", {}},
      {"\x1b[[Z", {}},
      {"\x1bx", {}},
      {"\x1b[" + std::string(40, '1') + "~x", {"x"}},
      {"\x1b[99999999999~x", {"x"}}, // more digits than an int holds
      // A sequence too long for a key swallows all up to its final; SS3 takes
      // intermediates; the byte after ESC [ [ is taken, whatever it is.
      {"\x1b[" + std::string(20, '1') + "\r\x1b~y", {"y"}},
      {"\x1bO P", {}},
      {"\x1b[[\rx", {"x"}},
      // UTF-8 from the terminal becomes CP437.
      {"\xC3\xA9", {"\x82"}},
      {"\xE2\x94\x80", {"\xC4"}},
      {"\xE2\x98\xBA", {"\x01"}},
      {"\xE2\x82\xAC", {}}, // no euro sign on a PC
      {"\xC3z", {"z"}},
      {"\xC3\x1b[A\xA9", {ext(72)}}, // the ESC cut the character short
      {"\xC0\x80", {}},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(decode(row.bytes), row.keys) << "bytes " << testing::PrintToString(row.bytes);
  }
}

TEST(KeyDecoder, LoneEscapeWaitsForItsTimeout) {
  lnx::KeyDecoder decoder;
  decoder.feed("\x1b", 100);
  EXPECT_EQ(decoder.deadlineMs(), 140u);
  decoder.poll(139);
  EXPECT_FALSE(decoder.hasKey());
  decoder.poll(140);
  EXPECT_EQ(takeAll(decoder), Keys{"\x1b"});
  EXPECT_EQ(decoder.deadlineMs(), std::nullopt);
}

TEST(KeyDecoder, SequenceArrivingInPiecesIsOneKey) {
  lnx::KeyDecoder decoder;
  decoder.feed("\x1b", 0);
  decoder.feed("[", 30);
  decoder.feed("5", 60); // the pause counts from the last byte
  decoder.feed("~", 90);
  EXPECT_EQ(takeAll(decoder), Keys{ext(73)});
}

TEST(KeyDecoder, LateContinuationIsTypedText) {
  lnx::KeyDecoder decoder;
  decoder.feed("\x1b", 0);
  decoder.feed("[A", 50); // no poll in between: the timeout still applies first
  EXPECT_EQ(takeAll(decoder), (Keys{"\x1b", "[", "A"}));
}

TEST(KeyDecoder, CutSequenceIsDroppedNotTyped) {
  lnx::KeyDecoder decoder;
  decoder.feed("\x1b[1", 0);
  decoder.poll(100);
  decoder.feed("x", 100);
  EXPECT_EQ(takeAll(decoder), Keys{"x"});
}

} // namespace
