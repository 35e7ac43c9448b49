// The desk's own logic: the screen read back from the door's renderer, the keys the page
// may type, the token and its checks, the limit on wrong tokens, and the directory watch.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/desk/AttachScreen.h"
#include "app/desk/DeskJson.h"
#include "app/desk/DeskOptions.h"
#include "app/desk/DeskToken.h"
#include "app/desk/FailureLimit.h"
#include "app/desk/NodeBoard.h"
#include "app/desk/NodeListKeys.h"
#include "app/desk/PageKeys.h"
#include "app/desk/RequestCheck.h"
#include "app/sysop/NodeStatusClock.h"
#include "app/sysop/StatusLine.h"
#include "console/attach/AttachedConsole.h"
#include "console/screen/ConsoleScreen.h"
#include "console/screen/TerminalRenderer.h"
#include "linux/text/Cp437.h"
#include "support/Files.h"
#include "support/ScratchDir.h"

namespace {

namespace fs = std::filesystem;
using namespace lnx::desk;

// The door's cell holds a code page 437 byte and the desk's a Unicode glyph, so the byte is
// converted first. ASSERT_EQ leaves only this helper at the first wrong cell; the calling test
// goes on.
void expectSameScreen(const lnx::ConsoleScreen& door, const AttachScreen& desk) {
  for (int row = 1; row <= lnx::ConsoleScreen::kRows; ++row) {
    for (int column = 1; column <= lnx::ConsoleScreen::kColumns; ++column) {
      const lnx::ScreenCell& cell = door.cell(row, column);
      ASSERT_EQ(desk.cell(row, column).glyph, lnx::cp437Glyph(cell.character))
          << row << "," << column;
      ASSERT_EQ(desk.cell(row, column).attribute, cell.attribute) << row << "," << column;
    }
  }
  EXPECT_EQ(desk.cursorRow(), door.cursorRow());
  EXPECT_EQ(desk.cursorColumn(), door.cursorColumn());
}

// Every byte in every attribute, drawn whole and then as changes, reads back cell for cell.
TEST(AttachScreen, ReadsTheRenderersFramesBackExactly) {
  lnx::ConsoleScreen door;
  lnx::TerminalRenderer renderer(-1);
  AttachScreen desk;
  std::string all;
  // Byte 200 goes to row 3, column 41 (200 / 80 + 1, 200 % 80 + 1) with colors 30 and 41, blinking
  // because it divides by 5, not bold because it does not divide by 3.
  for (int byte = 0; byte < 256; ++byte) {
    door.write("\x1b[" + std::to_string(byte / 80 + 1) + ";" + std::to_string(byte % 80 + 1) +
               "H\x1b[0;" + std::to_string(30 + byte % 8) + ";" +
               std::to_string(40 + byte / 8 % 8) + (byte % 3 == 0 ? ";1" : "") +
               (byte % 5 == 0 ? ";5" : "") + "m");
    door.writePlain(std::string(1, static_cast<char>(byte)));
  }
  // The last cell is where a terminal may wrap or scroll; the cursor then gets a known place to
  // compare.
  door.write("\x1b[0m\x1b[25;80HZ\x1b[12;7H");
  desk.feed(renderer.frame(door, lnx::TerminalSize{25, 80}));
  expectSameScreen(door, desk);
  door.write("\x1b[1;33;44mchanged\x1b[2J\x1b[5;5Hafter");
  // The same renderer and desk go on from the first frame, so this one may carry only the changes.
  desk.feed(renderer.frame(door, lnx::TerminalSize{25, 80}));
  expectSameScreen(door, desk);
}

TEST(AttachScreen, ASequenceSplitAcrossMessagesAndOneItDoesNotKnow) {
  AttachScreen desk;
  // Hides the cursor, goes to row 3, column 4, picks bright red on green, then draws U+2500 as
  // three UTF-8 bytes and an x. Fed byte by byte, the sequences and the glyph must survive a cut
  // anywhere.
  const std::string bytes = "\x1b[?25l\x1b[3;4H\x1b[0;91;42m\xe2\x94\x80x";
  for (char byte : bytes)
    desk.feed(std::string(1, byte));
  EXPECT_EQ(desk.cell(3, 4).glyph, U'\u2500');
  // The high half, 2, is green from 42; the low half, 12, is bright red from 91: 8 for bright plus
  // 4 for red in PC order.
  EXPECT_EQ(desk.cell(3, 4).attribute, 0x2C);
  EXPECT_EQ(desk.cell(3, 5).glyph, U'x');
  EXPECT_EQ(desk.cursorColumn(), 6);
}

// The first character is the kind of message: t for text, k for a named key. Text is filtered
// character by character, so in the fourth row ESC goes but its [A stays as typing.
TEST(PageKeys, OnlyPrintablesEnterBackspaceAndEscReachTheDoor) {
  const struct {
    std::string message;
    std::string door;
  } rows[] = {
      {"thello", "hello"},
      {"t\xc3\xa9\xe2\x96\x88", "\xc3\xa9\xe2\x96\x88"}, // é and █ are in code page 437
      {"t\xe2\x82\xac", ""},                             // € is not
      {"ta\x1b[Ab\x1d\x03", "a[Ab"},                     // no control byte, no detaching
      {"t\xe2\x86\x90", ""},                             // ← is ESC's glyph
      {"kEnter", "\r"},
      {"kBackspace", "\x7f"},
      {"kEscape", "\x1b"},
      {"kF1", ""},
      {"kArrowUp", ""},
      {"x1", ""},
      {"", ""},
  };
  for (const auto& row : rows)
    EXPECT_EQ(pageKeysToDoor(row.message), row.door) << row.message;
}

// Each row is fed to a fresh list read by read; the action of the last read and what is
// left typed.
TEST(NodeListKeys, ANumberAndEnterAttachOnlyALoneEscLeaves) {
  using K = ListAction::Kind;
  // Digits gather across reads, four at most, so 123456 leaves 1234. In the last row Enter
  // attaches and the q behind it no longer leaves. An ESC with [A or OB behind it is skipped as a
  // whole, and the 4 after it still counts.
  const struct {
    std::vector<std::string> reads;
    K kind;
    int channel;
    std::string typed;
  } rows[] = {
      {{"1", "2", "\r"}, K::Attach, 12, ""},
      {{"12\n"}, K::Attach, 12, ""},
      {{"13\x7f"}, K::Edited, 0, "1"},
      {{"1", "\x08\x08"}, K::Edited, 0, ""},
      {{"\r"}, K::None, 0, ""},
      {{"123456"}, K::Edited, 0, "1234"},
      {{"\x1b"}, K::Leave, 0, ""},
      {{"3\x1b[A\x1bOB4"}, K::Edited, 0, "34"}, // arrow keys are no ESC
      {{"\x1b[15~"}, K::None, 0, ""},
      {{"q"}, K::Leave, 0, ""},
      {{"Q"}, K::Leave, 0, ""},
      {{"\x03"}, K::Leave, 0, ""},
      {{"\x04"}, K::Leave, 0, ""},
      {{"a-b"}, K::None, 0, ""},
      {{"5\rq"}, K::Attach, 5, ""},
  };
  for (const auto& row : rows) {
    NodeListKeys keys;
    ListAction action;
    for (const std::string& read : row.reads)
      action = keys.feed(read);
    EXPECT_EQ(action.kind, row.kind) << testing::PrintToString(row.reads);
    EXPECT_EQ(action.channel, row.channel) << testing::PrintToString(row.reads);
    EXPECT_EQ(keys.typed(), row.typed) << testing::PrintToString(row.reads);
  }
}

TEST(DeskToken, RandomPrivateAndComparedWhole) {
  const std::string token = makeToken();
  EXPECT_EQ(token.size(), 64u);
  EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_NE(makeToken(), token);
  EXPECT_TRUE(tokenMatches(token, token));
  EXPECT_FALSE(tokenMatches(token.substr(0, 63), token));
  // An x is no hexadecimal digit, so the last character differs whatever token was drawn.
  EXPECT_FALSE(tokenMatches(token.substr(0, 63) + "x", token));
  // Equal but refused: with no token set, a request without one must not match.
  EXPECT_FALSE(tokenMatches("", ""));

  const fs::path dir = testfiles::makeScratchDir("desktoken");
  ASSERT_FALSE(dir.empty());
  fs::create_symlink("/tmp/elsewhere", dir / kTokenFileName);
  writeTokenFile(dir.string(), token);
  struct stat info {};
  // lstat looks at the name itself; stat would follow a link left there and report on its target.
  ASSERT_EQ(lstat((dir / kTokenFileName).c_str(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode)) << "a link at the name is replaced, not followed";
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(testfiles::readFile(dir / kTokenFileName), token + "\n");
  // Where another user could swap it, none is written.
  for (const fs::perms writable : {fs::perms::group_write, fs::perms::others_write}) {
    // This replaces the whole mode, so each pass tests one write bit alone. The refusal must also
    // leave the earlier token's file as it was.
    fs::permissions(dir, fs::perms::owner_all | writable);
    EXPECT_THROW(writeTokenFile(dir.string(), makeToken()), std::runtime_error);
    EXPECT_EQ(testfiles::readFile(dir / kTokenFileName), token + "\n");
  }
  fs::permissions(dir, fs::perms::owner_all);
  testfiles::removeScratchDir(dir);
}

TEST(RequestCheck, CookieAndOrigin) {
  EXPECT_EQ(cookieValue("a=1; desk_token=abc; b=2", "desk_token"), "abc");
  EXPECT_EQ(cookieValue("xdesk_token=abc", "desk_token"), "");
  EXPECT_EQ(cookieValue("desk_token", "desk_token"), "");
  EXPECT_TRUE(sameOrigin("http://127.0.0.1:8024", "127.0.0.1:8024"));
  EXPECT_TRUE(sameOrigin("https://desk.example:443", "desk.example:443"));
  EXPECT_FALSE(sameOrigin("http://evil.example", "127.0.0.1:8024"));
  EXPECT_FALSE(sameOrigin("http://127.0.0.1:8024.evil", "127.0.0.1:8024"));
  EXPECT_FALSE(sameOrigin("null", "127.0.0.1:8024"));
  EXPECT_FALSE(sameOrigin("", ""));
  EXPECT_FALSE(sameOrigin("http://127.0.0.1:1", "127.0.0.1:8024"));
  EXPECT_FALSE(sameOrigin("ws://127.0.0.1:8024", "127.0.0.1:8024"));
  EXPECT_FALSE(sameOrigin("http://127.0.0.1:8024/", "127.0.0.1:8024"));
  // These are values of the Sec-Fetch-Site header. Even same-site can mean another origin, such as
  // a sibling subdomain, while none is a page the user opened directly.
  for (const char* site : {"cross-site", "same-site"})
    EXPECT_TRUE(fromAnotherSite(site)) << site;
  for (const char* site : {"same-origin", "none", ""})
    EXPECT_FALSE(fromAnotherSite(site)) << site;
}

TEST(FailureLimit, ABurstThenOneFailureAPeriodPerAddress) {
  FailureLimit limit;
  uint64_t now = 1000;
  for (int i = 0; i < static_cast<int>(FailureLimit::kBurst); ++i) {
    ASSERT_TRUE(limit.allowed("a", now));
    limit.failed("a", now);
  }
  EXPECT_FALSE(limit.allowed("a", now));
  EXPECT_TRUE(limit.allowed("b", now)) << "another address";
  now += FailureLimit::kRefillMs - 1;
  EXPECT_FALSE(limit.allowed("a", now));
  now += 1;
  EXPECT_TRUE(limit.allowed("a", now));
  // One period gives back one failure, not the whole burst, so this one uses it up.
  limit.failed("a", now);
  EXPECT_FALSE(limit.allowed("a", now));
}

TEST(DeskOptions, LoopbackUnlessTls) {
  EXPECT_EQ(parseDeskOptions({}).address, "127.0.0.1");
  const DeskOptions options = parseDeskOptions({"--port", "9000", "/run/x/"});
  EXPECT_EQ(options.port, 9000);
  EXPECT_EQ(options.directory, "/run/x");
  EXPECT_THROW(parseDeskOptions({"--listen", "0.0.0.0"}), std::runtime_error);
  EXPECT_NO_THROW(parseDeskOptions({"--listen", "0.0.0.0", "--cert", "c", "--key", "k"}));
  // In order: port 0, digits with a tail, a certificate without a key, two directories, an unknown
  // option, a missing value. Only the first list spells its type, since the loop's element type is
  // deduced from it.
  for (auto args : {std::vector<std::string>{"--port", "0"},
                    {"--port", "8x"},
                    {"--cert", "c"},
                    {"a", "b"},
                    {"--bogus"},
                    {"--port"}})
    EXPECT_THROW(parseDeskOptions(args), std::runtime_error) << args[0];
}

TEST(DeskJson, CallerTextIsAStringThatClosesNoElement) {
  EXPECT_EQ(jsonString("<script>\"\\\x01"), "\"\\u003cscript\\u003e\\\"\\\\\\u0001\"");
  // Always UTF-8, a WebSocket's text must be: a stray byte is U+FFFD, the rest kept.
  EXPECT_EQ(jsonString("a\xff\xe2\x96\x88\xc3"), "\"a\xef\xbf\xbd\xe2\x96\x88\xef\xbf\xbd\"");
}

struct Keys : lnx::KeySink {
  void typed(std::string_view) override {}
  bool holdsKeys() const override { return false; }
};

// A door's socket appears: the board connects, is told the status, and lists it; gone
// from the directory, it is gone from the list.
// The page's status line under the chat is the attached console's, from the status the
// door tells its watchers.
TEST(DeskJson, TheStatusLineIsTheAttachedOnes) {
  const auto call = [](bool known, std::string name, bool online, bool local) {
    lnx::CallInfo info;
    info.known = known;
    info.channel = 3;
    info.callerName = std::move(name);
    info.minutesLeft = 42;
    info.online = online;
    info.localMode = local;
    info.portNumber = 1;
    return info;
  };
  // The local row's name has a byte above ASCII, so the conversion is tested too. Its literal is
  // split because an e right after \x82 would be read as another hexadecimal digit.
  const struct {
    lnx::CallInfo call;
    std::string lineKind;
  } rows[] = {
      {call(true, "Carol Caller", true, false), "telnet"},
      {call(true, "Carol Caller", false, false), "tcp"},
      {call(true, "", true, false), "serial"},
      {call(true,
            "Ren\x82"
            "e",
            false, true),
       "local"},
      {call(false, "", false, false), ""},
  };
  for (const auto& row : rows) {
    lnx::NodeStatusClock clock;
    lnx::attach::NodeStatus status = clock.status(row.call, false, true, 0);
    status.lineKind = row.lineKind;
    // The desk's text is made from the NodeStatus, the expected one straight from the CallInfo, so
    // a field lost between them shows.
    EXPECT_EQ(deskStatusLine(status), lnx::cp437ToUtf8(lnx::statusLineText(row.call, row.lineKind)))
        << row.call.callerName << " " << row.lineKind;
  }
}

TEST(NodeBoard, SeesSocketsComeAndGo) {
  const fs::path dir = testfiles::makeScratchDir("deskboard");
  ASSERT_FALSE(dir.empty());
  NodeBoard board(dir.string());
  Keys keys;
  auto door = std::make_unique<lnx::AttachedConsole>((dir / "node3.sock").string(), 3, keys);
  door->setStatusSource([] {
    return lnx::attach::NodeStatus{3, "Dana", lnx::attach::NodeState::Waiting, 9, 77, false, "tcp"};
  });
  // Runs one round for both ends in a single thread. The joint list has the board's descriptors
  // first: with 2 and 1, entries 0 and 1 go back to the board, entry 2 to the door. Without the
  // copying back neither would see its revents.
  auto look = [&](int timeoutMs) {
    std::vector<pollfd> fds;
    board.watch(fds);
    lnx::PollSet set;
    door->watch(set);
    std::vector<pollfd> all = fds;
    all.insert(all.end(), set.descriptors().begin(), set.descriptors().end());
    ::poll(all.data(), all.size(), timeoutMs);
    std::copy(all.begin() + static_cast<long>(fds.size()), all.end(), set.descriptors().begin());
    std::copy(all.begin(), all.begin() + static_cast<long>(fds.size()), fds.begin());
    door->ready(set);
    return board.ready(fds, 0);
  };
  bool listed = false;
  // Connecting and passing the status can take several rounds; 20 polls of at most 200 ms bound
  // the wait at about 4 seconds.
  for (int i = 0; i < 20 && !listed; ++i) {
    look(200);
    listed = !board.pathOf(3).empty();
  }
  // The lines below dereference the first node, so an empty list has to stop the test here.
  ASSERT_TRUE(listed);
  EXPECT_EQ(board.pathOf(3), (dir / "node3.sock").string());
  EXPECT_EQ(board.nodes().begin()->second.status->callerName, "Dana");
  EXPECT_NE(nodesJson(board.nodes()).find("\"state\":\"waiting\""), std::string::npos);
  door.reset();
  bool gone = false;
  // look() would use the destroyed door, so the board is polled alone.
  for (int i = 0; i < 20 && !gone; ++i) {
    std::vector<pollfd> fds;
    board.watch(fds);
    ::poll(fds.data(), fds.size(), 200);
    board.ready(fds, 0);
    gone = board.pathOf(3).empty() && board.nodes().empty();
  }
  EXPECT_TRUE(gone);
  testfiles::removeScratchDir(dir);
}

} // namespace
