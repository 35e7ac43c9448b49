// End to end: the door in tmux as the sysop sees it, and a real telnet client in another
// tmux pane as the caller, on a plain UTF-8 terminal (no luit), on a "utf8" line and on an
// "auto" line. Both screens are read back with capture-pane.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <regex>
#include <string>
#include <unistd.h>

#include "fixture/DemoBbs.h"
#include "linux/CharsetProbe.h"
#include "linux/Utf8.h"

namespace {

constexpr const char* kTmux = "/usr/bin/tmux";
constexpr const char* kTelnet = "/usr/bin/telnet";
constexpr const char* kSocat = "/usr/bin/socat";
constexpr int kScreenWaitMs = 10000;
constexpr int kCaptureEveryMs = 50;

std::string output(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    return out;
  }
  char chunk[4096];
  while (std::size_t n = fread(chunk, 1, sizeof chunk, pipe)) {
    out.append(chunk, n);
  }
  pclose(pipe);
  return out;
}

// A private tmux server with a UTF-8 terminal in each pane, ended with the test. Each
// test has a socket of its own: a server that is still going away cannot take the next
// test's sessions with it.
class Tmux {
 public:
  Tmux()
      : command("LC_ALL=C.UTF-8 " + std::string(kTmux) + " -u -f /dev/null -L gm_utf8_" +
                std::to_string(getpid()) + "_" + std::to_string(++servers) + " ") {}
  ~Tmux() { run("kill-server 2>/dev/null"); }

  void start(const std::string& name, const std::string& shellCommand) {
    run("new-session -d -s " + name + " -x 80 -y 25 '" + shellCommand +
        "' \\; set-option -g status off");
  }
  std::string screen(const std::string& name) {
    return output(command + "capture-pane -p -t " + name);
  }
  void type(const std::string& name, const std::string& text) {
    run("send-keys -t " + name + " -l '" + text + "'");
  }

  // Waits, within the bound, for the pane to show what pattern matches; the screen then.
  bool waitFor(const std::string& name, const std::regex& pattern, std::string& shown) {
    for (int waited = 0; waited < kScreenWaitMs; waited += kCaptureEveryMs) {
      shown = screen(name);
      if (std::regex_search(shown, pattern)) {
        return true;
      }
      poll(nullptr, 0, kCaptureEveryMs);
    }
    return false;
  }

 private:
  void run(const std::string& arguments) {
    int status = std::system((command + arguments).c_str());
    static_cast<void>(status); // a failed step shows as a screen that never comes
  }
  static inline int servers = 0;
  std::string command;
};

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

// The demo BBS, color cycle on.
std::filesystem::path makeBbs() {
  char dir[] = "/tmp/gm_utf8_bbs_XXXXXX";
  EXPECT_NE(mkdtemp(dir), nullptr);
  fixture::writeDemoBbs(dir, true);
  return dir;
}

// Starts the door on channel 1 with COM1 on a telnet line with the charset given, in the
// "sysop" pane; the port it listens on (empty when it never says).
std::string startDoor(Tmux& tmux, const std::filesystem::path& bbs, const std::string& charset) {
  tmux.start("sysop", "cd " + bbs.string() + " && exec " + GM_DT10_BINARY +
                          " --com 1=telnet-listen:127.0.0.1:0," + charset + " 1");
  std::string sysop;
  std::smatch port;
  if (!tmux.waitFor("sysop", std::regex("waits for a caller on port [0-9]+"), sysop) ||
      !std::regex_search(sysop, port, std::regex("port ([0-9]+)"))) {
    ADD_FAILURE() << "the door did not wait for a caller:\n" << sysop;
    return {};
  }
  return port[1].str();
}

class CallerOnUtf8Terminal : public ::testing::TestWithParam<const char*> {};

TEST_P(CallerOnUtf8Terminal, SeesCp437GlyphsAndTypesOneColumnPerCharacter) {
  if (access(kTmux, X_OK) != 0 || access(kTelnet, X_OK) != 0) {
    GTEST_SKIP() << "needs tmux and telnet";
  }
  std::filesystem::path bbs = makeBbs();
  Tmux tmux;
  std::string port = startDoor(tmux, bbs, GetParam());
  ASSERT_FALSE(port.empty());
  tmux.start("caller", std::string(kTelnet) + " -8 127.0.0.1 " + port);

  // The chat screen: the divider and the banner's dots, as a CP437 terminal shows them.
  std::string caller;
  ASSERT_TRUE(tmux.waitFor("caller", std::regex("\u2502[\\s\\S]*\\[\u00b7GM\u00b7\\]"), caller))
      << caller;
  EXPECT_EQ(caller.find("\u251c\u2310"), std::string::npos) << "the question stayed:\n" << caller;

  // "é" reaches the door as CP437 130 and "€" as "?"; each takes one column.
  tmux.type("caller", "a\u00e9\u20acb");
  ASSERT_TRUE(tmux.waitFor("caller", std::regex("a\u00e9\\?b"), caller)) << caller;
  std::string row = rowShowing(caller, "a\u00e9?b");
  EXPECT_GE(columns(row.substr(0, row.find("a\u00e9?b"))), 40u) << "in the caller's pane";
  std::string sysop;
  ASSERT_TRUE(tmux.waitFor("sysop", std::regex("a\u00e9\\?b"), sysop)) << sysop;

  tmux.type("sysop", "\x1b");
  std::filesystem::remove_all(bbs);
}

INSTANTIATE_TEST_SUITE_P(Lines, CallerOnUtf8Terminal, ::testing::Values("utf8", "auto"),
                         [](const auto& info) { return std::string(info.param); });

// A client that answers nothing: socat taking what the door sends into a file. (How long
// the question waits is the charset probe's own test; here, that the door falls back.)
TEST(CallerOnAutoLine, ClientThatAnswersNothingGetsCp437WithinTheBound) {
  if (access(kTmux, X_OK) != 0 || access(kSocat, X_OK) != 0) {
    GTEST_SKIP() << "needs tmux and socat";
  }
  std::filesystem::path bbs = makeBbs();
  Tmux tmux;
  std::string port = startDoor(tmux, bbs, "auto");
  ASSERT_FALSE(port.empty());
  std::filesystem::path received = bbs / "received.bin";
  tmux.start("caller",
             std::string(kSocat) + " -u TCP:127.0.0.1:" + port + " CREATE:" + received.string());

  // The divider as the raw CP437 byte: the door's bytes pass unchanged.
  std::string bytes;
  for (int waited = 0; waited < kScreenWaitMs && bytes.find('\xb3') == std::string::npos;
       waited += kCaptureEveryMs) {
    poll(nullptr, 0, kCaptureEveryMs);
    std::ifstream file(received, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }
  EXPECT_NE(bytes.find("\xb3"), std::string::npos);
  EXPECT_EQ(bytes.find("\xe2\x94\x82"), std::string::npos) << "no UTF-8 divider";
  EXPECT_NE(bytes.find("\x1b[6n"), std::string::npos) << "the terminal was asked";

  tmux.type("sysop", "\x1b");
  std::filesystem::remove_all(bbs);
}

} // namespace
