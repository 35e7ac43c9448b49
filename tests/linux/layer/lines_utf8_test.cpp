#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "linux/layer/Utf8Line.h"
#include "linux/text/Utf8Translator.h"
#include "sim/CallerPeer.h"

namespace {

using lnx::Utf8Translator;

TEST(Utf8Translator, DoorBytesBecomeGlyphsButControlsStayControls) {
  struct Row {
    std::string door;
    std::string caller;
  };
  const Row rows[] = {
      {"plain text", "plain text"},
      {"\xc4\xb3\xdb", "\u2500\u2502\u2588"},
      {"\x01\x02\x7f", "\u263a\u263b\u2302"},
      // A host color code: byte 3 and the raw color index after it, whatever it is.
      {"\x03\x0a"
       "A\x03\x1b\xc4",
       "\x03\x0a"
       "A\x03\x1b\u2500"},
      {"\x82\xe1\xfd", "\u00e9\u00df\u00b2"},
      {"\r\n\b\a", "\r\n\b\a"},
      {"\x1b[0;1;33;44m\x1b[2J\x1b[12;40H", "\x1b[0;1;33;44m\x1b[2J\x1b[12;40H"},
      {"\x1b[?25l\x1b"
       "7\x1b(B",
       "\x1b[?25l\x1b"
       "7\x1b(B"},
      // Bytes after a finished sequence are glyphs again, and a sequence that breaks off
      // leaves the breaking byte to stand for itself.
      {"\x1b[1m\x1b", "\x1b[1m\x1b"},
      {"\x1b[1\xc4", "\x1b[1\u2500"},
      {"\x1b\x01", "\x1b\u263a"},
  };
  for (const Row& row : rows) {
    Utf8Translator translator;
    EXPECT_EQ(translator.toCaller(row.door), row.caller) << row.door;
  }
}

TEST(Utf8Translator, SequenceSplitAcrossSendsStaysWhole) {
  Utf8Translator translator;
  std::string out;
  for (const char* part : {"\x1b", "[", "1;", "31m", "\x10", "\x03", "\x0e", "\x0e"}) {
    out += translator.toCaller(part);
  }
  EXPECT_EQ(out, "\x1b[1;31m\u25ba\x03\x0e\u266b");
}

TEST(Utf8Translator, CallerCharactersBecomeCp437Bytes) {
  struct Row {
    std::string caller;
    std::string door;
  };
  const Row rows[] = {
      {"hello\r", "hello\r"},
      {"\u00e9\u00c7\u00f1\u2591\u2502\u00bd", "\x82\x80\xa4\xb0\xb3\xab"},
      {"\u263a\u2665", "\x01\x03"},
      {"\u20ac\U0001F600\u4e2d", "???"}, // no CP437 byte
      // Glyphs of the door's controls do not act as controls.
      {"\u2190\u266a\u25d8\u25d9\u2022", "?????"},
      // Malformed: stray continuations, cut-short, overlong, surrogate, beyond U+10FFFF.
      {"\x80\xbf", "??"},
      {"\xc3"
       "a",
       "?a"},
      {"\xe2\x94"
       "b",
       "?b"},
      {"\xc0\xaf\xc1\xbf", "????"},
      {"\xe0\x80\xaf", "?"},
      // Overlong forms of characters CP437 has: "é" in three and four bytes, "│" in four.
      {"\xe0\x83\xa9", "?"},
      {"\xf0\x80\x83\xa9", "?"},
      {"\xf0\x82\x94\x82", "?"},
      {"\xed\xa0\x80", "?"},
      {"\xf4\x90\x80\x80", "?"},
      {"\xf5\xff", "??"},
  };
  for (const Row& row : rows) {
    Utf8Translator translator;
    EXPECT_EQ(translator.fromCaller(row.caller), row.door) << row.caller;
  }
}

TEST(Utf8Translator, CharacterSplitAcrossReadsIsJoined) {
  Utf8Translator translator;
  std::string in = "a\u00e9\u2500\U0001F600b";
  std::string out;
  for (char c : in) {
    out += translator.fromCaller(std::string(1, c));
  }
  EXPECT_EQ(out, "a\x82\xc4?b");
}

// The caller's bytes arrive as the test types them; the clock moves when the test says.
struct Utf8LineOnPeer {
  sim::CallerPeer* peer = new sim::CallerPeer;
  uint64_t nowMs = 1000;
  lnx::Utf8Line line{std::unique_ptr<pc::Line>(peer), Utf8Translator(), [this] { return nowMs; }};

  std::string received() {
    std::string out;
    while (std::optional<uint8_t> byte = line.receive()) {
      out += static_cast<char>(*byte);
    }
    return out;
  }
};

TEST(Utf8Line, UnfinishedCharacterBecomesUnknownOnceTheLineIsQuiet) {
  constexpr uint64_t kQuiet = lnx::Utf8Line::kUnfinishedCharacterMs;
  Utf8LineOnPeer caller;
  caller.peer->type("a\xe2\x94");
  EXPECT_EQ(caller.received(), "a");
  caller.nowMs += kQuiet - 1;
  EXPECT_EQ(caller.received(), ""); // still waiting for its last byte
  caller.nowMs += 1;
  EXPECT_EQ(caller.received(), "?");
  caller.peer->type("\x82"
                    "b"); // the late byte is a stray now
  EXPECT_EQ(caller.received(), "?b");
}

TEST(Utf8Line, SlowPartsOfOneCharacterStillMeet) {
  Utf8LineOnPeer caller;
  caller.peer->type("\xe2");
  EXPECT_EQ(caller.received(), "");
  caller.nowMs += lnx::Utf8Line::kUnfinishedCharacterMs - 1;
  caller.peer->type("\x94");
  EXPECT_EQ(caller.received(), "");
  caller.nowMs += lnx::Utf8Line::kUnfinishedCharacterMs - 1; // quiet counts from the last part
  caller.peer->type("\x82");
  EXPECT_EQ(caller.received(), "\xb3");
  caller.nowMs += 10 * lnx::Utf8Line::kUnfinishedCharacterMs;
  EXPECT_EQ(caller.received(), ""); // nothing unfinished, nothing made up
}

TEST(Utf8Translator, TableRoundTripsEveryGlyph) {
  for (int byte = 1; byte < 256; ++byte) {
    EXPECT_EQ(lnx::cp437Byte(lnx::cp437Glyph(static_cast<uint8_t>(byte))), byte) << byte;
  }
  EXPECT_EQ(lnx::cp437Byte(U'\u20ac'), -1);
}

TEST(Utf8Translator, UsesTheTableItIsGiven) {
  Utf8Translator translator([](uint8_t) -> char32_t { return U'\u00a4'; },
                            [](char32_t) { return 0x99; });
  EXPECT_EQ(translator.toCaller("\x80"), "\u00a4");
  EXPECT_EQ(translator.fromCaller("\u00e9"), "\x99");
}

} // namespace
