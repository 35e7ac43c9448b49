/*
 * Feeds key bytes one at a time to the tokenizer and compares the tokens it hands back, under a
 * strict and a lenient grammar. A table drives the main test: tokens() runs a row's bytes through
 * a fresh tokenizer and written() turns each token into a short text, so a whole row compares as a
 * list of strings. The other test calls settle(), which ends a sequence that no further byte has
 * completed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "linux/text/KeyTokenizer.h"

namespace {

using lnx::KeyGrammar;
using lnx::KeyToken;
using lnx::KeyTokenizer;
using Tokens = std::vector<std::string>;

// The caller's cleaner reads strictly (the defaults); the sysop's decoder skips and swallows.
constexpr KeyGrammar kStrict{};
constexpr KeyGrammar kLenient{
    .skipOverlong = true, .ss3TakesIntermediates = true, .linuxLetterIsAnyByte = true};

// An empty text stands for a byte that completed nothing, and tokens() drops it. A space follows
// the parameters even when there are none, which is why "csi  B" has two.
std::string written(const KeyToken& token) {
  const std::string byte(1, static_cast<char>(token.byte));
  const std::string parameters(token.parameters);
  switch (token.kind) {
  case KeyToken::Kind::None:
    return {};
  case KeyToken::Kind::Byte:
    return byte;
  case KeyToken::Kind::EscapeOpened:
    return "esc";
  case KeyToken::Kind::LoneEscape:
    return "lone esc";
  case KeyToken::Kind::EscapeByte:
    return "esc " + byte;
  case KeyToken::Kind::Csi:
    return "csi " + parameters + " " + byte + (token.overlong ? " overlong" : "");
  case KeyToken::Kind::Ss3:
    return "ss3 " + parameters + " " + byte;
  case KeyToken::Kind::LinuxFunction:
    return "linux " + byte;
  }
  return {};
}

// Nothing settles the tokenizer at the end, so a row that stopped inside a sequence would show
// only the "esc" of its start.
Tokens tokens(KeyGrammar grammar, const std::string& bytes) {
  KeyTokenizer tokenizer(grammar);
  Tokens out;
  for (char b : bytes) {
    if (std::string token = written(tokenizer.feed(static_cast<uint8_t>(b))); !token.empty()) {
      out.push_back(token);
    }
  }
  return out;
}

TEST(KeyTokenizer, BytesToTokens) {
  struct Row {
    const char* name;
    KeyGrammar grammar;
    std::string bytes;
    Tokens tokens;
  };
  const std::string sixteen(16, '1');
  // An ESC is reported as it arrives, hence the leading "esc". In ESC ESC [ B the second one gives
  // "lone esc" for the first, yet stays open itself and takes [B. Of 17 digits the strict grammar
  // keeps 16 and marks the token; the lenient one drops everything up to the ~, CR and ESC
  // included, so only x follows.
  const Row rows[] = {
      {"plain bytes, controls included", kStrict, "a\r\x7f", {"a", "\r", "\x7f"}},
      {"8-bit C1 introducers are bytes", kStrict, "\x9b\x8f", {"\x9b", "\x8f"}},
      {"CSI with parameters", kStrict, "\x1b[1;5A", {"esc", "csi 1;5 A"}},
      {"CSI private marker and intermediate", kStrict, "\x1b[?1 q", {"esc", "csi ?1  q"}},
      {"SS3 with a parameter", kStrict, "\x1bO2P", {"esc", "ss3 2 P"}},
      {"Linux console F1", kStrict, "\x1b[[A", {"esc", "linux A"}},
      {"[ after parameters is a final", kStrict, "\x1b[1[", {"esc", "csi 1 ["}},
      {"[ after SS3 is a final", kStrict, "\x1bO[", {"esc", "ss3  ["}},
      {"ESC ESC", kStrict, "\x1b\x1b[B", {"esc", "lone esc", "csi  B"}},
      {"ESC and a letter", kStrict, "\x1bx", {"esc", "esc x"}},
      {"a control ends a sequence, read anew", kStrict, "\x1b[1\rA", {"esc", "\r", "A"}},
      {"ESC inside a sequence opens anew", kStrict, "\x1b[1\x1bOB", {"esc", "esc", "ss3  B"}},
      {"sixteen parameter bytes are kept",
       kLenient,
       "\x1b[" + sixteen + "~",
       {"esc", "csi " + sixteen + " ~"}},
      // Where the two readings part.
      {"strict: a long run is marked",
       kStrict,
       "\x1b[" + sixteen + "1~",
       {"esc", "csi " + sixteen + " ~ overlong"}},
      {"lenient: a long run is skipped to its final",
       kLenient,
       "\x1b[" + sixteen + "1\r\x1b~x",
       {"esc", "x"}},
      {"strict: SS3 intermediate ends it", kStrict, "\x1bO P", {"esc", " ", "P"}},
      {"lenient: SS3 takes intermediates", kLenient, "\x1bO P", {"esc", "ss3   P"}},
      {"strict: Linux letter must be a final", kStrict, "\x1b[[\x1b[A", {"esc", "esc", "csi  A"}},
      {"lenient: any byte is the Linux letter",
       kLenient,
       "\x1b[[\x1b[A",
       {"esc", "linux \x1b", "[", "A"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(tokens(row.grammar, row.bytes), row.tokens);
  }
}

TEST(KeyTokenizer, SettleEndsWhatIsOpen) {
  KeyTokenizer tokenizer(kStrict);
  tokenizer.feed(0x1B);
  EXPECT_TRUE(tokenizer.holdsEscape());
  EXPECT_TRUE(tokenizer.settle()); // a held ESC is a key of its own
  EXPECT_FALSE(tokenizer.open());

  tokenizer.feed(0x1B);
  tokenizer.feed('[');
  EXPECT_TRUE(tokenizer.open());
  EXPECT_FALSE(tokenizer.holdsEscape());
  EXPECT_FALSE(tokenizer.settle()); // a cut sequence is no key
  // Had settle() left ESC [ open, this byte would complete it and read "csi  A".
  EXPECT_EQ(written(tokenizer.feed('A')), "A");
}

} // namespace
