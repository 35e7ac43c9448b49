// End to end: the door in tmux as the sysop sees it, and a real telnet client in another
// tmux pane as the caller, on a plain UTF-8 terminal (no CP437 terminal), on a "utf8" line and on
// an "auto" line. Both screens are read back with capture-pane.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "linux/text/Utf8.h"
#include "support/BbsInTmux.h"
#include "support/Files.h"
#include "support/Tmux.h"

namespace {

namespace fs = std::filesystem;
using testfiles::readFile;

constexpr int kColumns = 80;
constexpr int kRows = 25;

// Columns a text takes on a terminal where every character is one column wide.
std::size_t columns(const std::string& utf8) { return lnx::decodeUtf8(utf8).size(); }

// The screen row that shows text, or empty.
std::string rowShowing(const std::string& screen, const std::string& text) {
  std::size_t at = screen.find(text);
  if (at == std::string::npos) {
    return {};
  }
  std::size_t start = screen.rfind('\n', at);
  start = start == std::string::npos ? 0 : start + 1;
  return screen.substr(start, screen.find('\n', at) - start);
}

// One demo BBS (color cycle on) and one tmux server per test. The directory is removed
// only after the door has ended: until then it may still be writing its files there.
class Utf8EndToEnd : public e2e::BbsInTmux {
 protected:
  void SetUp() override {
    if (!e2e::haveProgram("tmux"))
      GTEST_SKIP() << "tmux is not installed";
    ASSERT_NO_FATAL_FAILURE(makeBbs("utf8", true));
  }

  void TearDown() override {
    if (tmux && !doorEnded()) {
      tmux->press("sysop", "Escape");
      doorEnded();
    }
    removeBbs();
  }

  // Starts the door on channel 1 with COM1 on a telnet line with the charset given, in
  // the "sysop" pane; the port it listens on (empty when it never says).
  std::string startDoor(const std::string& charset) {
    std::ofstream script(dir / "door.sh");
    script << "cd '" << bbs.string() << "' || exit 99\n"
           << "'" << GM_DT10_BINARY << "' --com 1=telnet-listen:127.0.0.1:0," << charset
           << " 1\necho $? > ../door.status\n";
    script.close();
    if (!tmux->start("sysop", kColumns, kRows, "sh '" + (dir / "door.sh").string() + "'")) {
      ADD_FAILURE() << "tmux did not start the door";
      return {};
    }
    std::string sysop;
    std::smatch port;
    const std::regex waits("waits for a caller on port ([0-9]+)");
    if (!e2e::waitUntil([&] {
          sysop = tmux->screen("sysop");
          return std::regex_search(sysop, port, waits);
        })) {
      ADD_FAILURE() << "the door did not wait for a caller:\n" << sysop;
      return {};
    }
    return port[1].str();
  }

  // Waits, within the bound, for the pane to show what pattern matches; the screen then.
  bool waitFor(const std::string& name, const std::regex& pattern, std::string& shown) {
    return e2e::waitUntil([&] {
      shown = tmux->screen(name);
      return std::regex_search(shown, pattern);
    });
  }

  // The sysop ends the chat; true when the door then ended with status 0.
  bool endChat() {
    tmux->press("sysop", "Escape");
    return statusOnceEnded("sysop", dir / "door.status") == 0;
  }

  bool doorEnded() { return tmux->waitForExit("sysop"); }
};

class CallerOnUtf8Terminal : public Utf8EndToEnd,
                             public ::testing::WithParamInterface<const char*> {};

TEST_P(CallerOnUtf8Terminal, SeesCp437GlyphsAndTypesOneColumnPerCharacter) {
  if (!e2e::haveProgram("telnet"))
    GTEST_SKIP() << "telnet is not installed";
  std::string port = startDoor(GetParam());
  ASSERT_FALSE(port.empty());
  ASSERT_TRUE(tmux->start("caller", kColumns, kRows, "telnet -8 127.0.0.1 " + port));

  // The chat screen: the divider and the banner's dots, as a CP437 terminal shows them.
  std::string caller;
  ASSERT_TRUE(waitFor("caller", std::regex("\u2502[\\s\\S]*\\[\u00b7GM\u00b7\\]"), caller))
      << caller;
  EXPECT_EQ(caller.find("\u251c\u2310"), std::string::npos) << "the question stayed:\n" << caller;

  // "é" reaches the door as CP437 130 and "€" as "?"; each takes one column.
  tmux->type("caller", "a\u00e9\u20acb");
  ASSERT_TRUE(waitFor("caller", std::regex("a\u00e9\\?b"), caller)) << caller;
  std::string row = rowShowing(caller, "a\u00e9?b");
  EXPECT_GE(columns(row.substr(0, row.find("a\u00e9?b"))), 40u) << "in the caller's pane";
  std::string sysop;
  ASSERT_TRUE(waitFor("sysop", std::regex("a\u00e9\\?b"), sysop)) << sysop;

  EXPECT_TRUE(endChat()) << readFile(dir / "door.status");
}

INSTANTIATE_TEST_SUITE_P(Lines, CallerOnUtf8Terminal, ::testing::Values("utf8", "auto"),
                         [](const auto& info) { return std::string(info.param); });

// A client that answers nothing: socat taking what the door sends into a file. (How long
// the question waits is the charset probe's own test; here, that the door falls back.)
using CallerOnAutoLine = Utf8EndToEnd;

TEST_F(CallerOnAutoLine, ClientThatAnswersNothingGetsCp437WithinTheBound) {
  if (!e2e::haveProgram("socat"))
    GTEST_SKIP() << "socat is not installed";
  std::string port = startDoor("auto");
  ASSERT_FALSE(port.empty());
  const fs::path received = dir / "received.bin";
  ASSERT_TRUE(tmux->start("caller", kColumns, kRows,
                          "socat -u TCP:127.0.0.1:" + port + " CREATE:" + received.string()));

  // The divider as the raw CP437 byte: the door's bytes pass unchanged.
  std::string bytes;
  EXPECT_TRUE(e2e::waitUntil([&] {
    bytes = readFile(received);
    return bytes.find('\xb3') != std::string::npos;
  }));
  EXPECT_EQ(bytes.find("\xe2\x94\x82"), std::string::npos) << "no UTF-8 divider";
  EXPECT_NE(bytes.find("\x1b[6n"), std::string::npos) << "the terminal was asked";

  EXPECT_TRUE(endChat()) << readFile(dir / "door.status");
}

} // namespace
