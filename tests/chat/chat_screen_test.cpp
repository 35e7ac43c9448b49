#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chat/BannerAddress.h"
#include "chat/ChatScreen.h"
#include "fixture/BbsDescription.h"
#include "fixture/BbsWriter.h"
#include "sim/SimMachine.h"
#include "support/ChatScenario.h"
#include "term/OutputPath.h"

namespace {

const std::string kAddress(door::kBannerAddress);
constexpr const char* kFortyByteName = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmn";

// drawChatScreen alone, on a door past start-up on the local console.
struct ChatScreenBytes : ::testing::Test {
  ChatScreenBytes() {
    door.state.localConsole = machine.dos.open("CONS:", pc::OpenMode::Output);
    door.state.localMode = true;
    door.state.escText = "\x1b";
    door.chatConfig.dividerColor = "9";
    door.chatConfig.cornerColor = "U";
    door.chatConfig.arrowColor = "5";
    door.chatConfig.operatorNameColor = "U";
    door.chatConfig.callerNameColor = "B";
    door.mainConfig.sysopName = scenario::padded("  Jane Sysop");
    door.user.userName = kFortyByteName;
  }
  std::string draw() {
    door::clearScreen(door);
    machine.console.clear();
    door::drawChatScreen(door);
    return machine.console.bytes();
  }

  sim::SimMachine machine;
  door::Door door{machine.pc};
};

TEST_F(ChatScreenBytes, WithoutColorEveryByteInOrder) {
  std::string expected = "\x1b[24;1H[\xfaGM\xfa]" + std::string(10, ' ') +
                         "DuPlExTaLk BY QuIlLoN DrAkE " + kAddress + std::string(10, ' ') +
                         "[\xfaGM\xfa]";
  for (int row = 1; row <= 23; ++row)
    expected += "\x1b[" + std::to_string(row) + ";40H\xb3";
  expected += "\x1b[1;1H\xc0\xc4\xc4\xc4> \xfa\xf9\xfe Jane Sysop \xfe\xf9\xfa";
  expected += std::string("\x1b[1;41H\xc0\xc4\xc4\xc4>  ") + kFortyByteName;
  expected += "\x1b[1;68H ~=CLR SCN";
  expected += "\x1b[2;1H";
  EXPECT_EQ(draw(), expected);
}

TEST_F(ChatScreenBytes, BannerLineIsEightyColumnsInTwelveColors) {
  door.state.graphicsMode = 1;
  const std::string bytes = draw();
  const std::string gm = "\x1b[0;36m[\x1b[1;34m\xfaGM\xfa\x1b[0;36m]";
  const std::string banner = "\x1b[24;1H\x1b[36m[\x1b[1;34m\xfaGM\xfa\x1b[0;36m]" +
                             std::string(10, ' ') + "\x1b[1;30mD\x1b[0mu\x1b[1mPlExTaLk BY " +
                             "QuIlLoN DrAkE " + kAddress.substr(0, 18) + "\x1b[0m" +
                             kAddress.substr(18, 1) + "\x1b[1;30m" + kAddress.substr(19, 1) +
                             std::string(10, ' ') + gm + "\x1b[0m";
  EXPECT_EQ(bytes.substr(0, banner.size()), banner);
  EXPECT_EQ(door::visibleLength(door, banner.substr(7)), 80);
}

TEST(ChatScreenLocal, TheLineGetsNothingOnTheLocalConsole) {
  scenario::ChatScenario chat;
  EXPECT_EQ(chat.run(), 0);
  EXPECT_NE(chat.consoleBytes().find("=CLR SCN"), std::string::npos);
  EXPECT_EQ(chat.callerBytes(), "");
}

struct NameCase {
  std::string sysopName;
  std::string userName;
  std::string row1; // as shown, UTF-8
  std::string row2;
};

class ChatScreenPicture : public ::testing::TestWithParam<NameCase> {};

std::string nameCaseName(const ::testing::TestParamInfo<NameCase>& info) {
  static const char* const kNames[] = {"ShortNames", "LongestSysopName", "FortyByteCallerName"};
  return kNames[info.index];
}

std::string dividerRow(const std::string& left = "") {
  // The left pane's text is ASCII in these pictures, so bytes are columns.
  return left + std::string(39 - left.size(), ' ') + "│";
}

TEST_P(ChatScreenPicture, NameLineDividerAndBanner) {
  const NameCase& c = GetParam();
  scenario::ChatScenario chat({.sysopName = c.sysopName, .userName = c.userName});
  EXPECT_EQ(chat.run(), 0);
  const scenario::VtScreen& screen = chat.localScreen();
  std::vector<std::string> expected(24, dividerRow());
  expected[0] = c.row1;
  expected[1] = c.row2;
  expected[23] = "[·GM·]          DuPlExTaLk BY QuIlLoN DrAkE " + kAddress + "          [·GM·]";
  EXPECT_EQ(screen.picture(), expected);
  EXPECT_EQ(screen.text(25), "");
  EXPECT_EQ(screen.cursorRow(), 2);
  EXPECT_EQ(screen.cursorColumn(), 1);

  // "9" cyan, "7" bright blue, "-" dark gray, "0" white, "U" bright white.
  EXPECT_EQ(screen.foregrounds(24), "cBBBBc" + std::string(10, 'c') + "Kw" + std::string(44, 'W') +
                                        "wK" + std::string(10, 'K') + "cBBBBc");
  EXPECT_EQ(screen.backgrounds(24), std::string(80, 'k'));
  EXPECT_EQ(screen.foregrounds(5, 40, 40), "c");
  // The tags: corner "U", arrow "5" bright green, the fade, the caller's name in "B"
  // (bright magenta), the hint in "U" and "5".
  EXPECT_EQ(screen.foregrounds(1, 1, 10), "WWWWGGKwWW");
  EXPECT_EQ(screen.foregrounds(1, 41, 48), "WWWWGGMM");
  EXPECT_EQ(screen.foregrounds(1, 68, 80), "WWGGGGGGGGMMM");
}

INSTANTIATE_TEST_SUITE_P(
    Names, ChatScreenPicture,
    ::testing::Values(
        NameCase{"Jane", "Carol",
                 "└───> ·∙■ Jane ■∙·                     │└───>  Carol                ~=CLR SCN",
                 dividerRow()},
        // 25 characters end in column 39, left of the divider.
        NameCase{"Abcdefghijklmnopqrstuvwxy", "Carol",
                 "└───> ·∙■ Abcdefghijklmnopqrstuvwxy ■∙·│└───>  Carol                ~=CLR SCN",
                 dividerRow()},
        // The caller's 40 bytes run past column 80 and wrap to row 2; the hint covers
        // characters 21 to 30.
        NameCase{"  Jane  ", kFortyByteName,
                 "└───> ·∙■ Jane ■∙·                     │└───>  ABCDEFGHIJKLMNOPQRST ~=CLR SCNefg",
                 dividerRow("hijklmn")}),
    nameCaseName);

} // namespace

// On a call in ANSI mode the caller's terminal and the local console get the same bytes
// and so show the same screen, typing of both sides included.
TEST(ChatScreenOnACall, BothSidesSeeTheSamePicture) {
  scenario::ChatScenario chat({.sysopName = "Jane", .userName = "Carol", .commandTail = "1"});
  // Each pass of the chat takes one byte of each side: the caller's text is the shorter,
  // so all of it is on the screens when the sysop's keys run out.
  chat.callerTypes("hello\r");
  chat.type("hi there, caller");
  EXPECT_EQ(chat.run(), 0);
  EXPECT_EQ(chat.callerBytes(), chat.consoleBytes());
  const scenario::VtScreen& local = chat.localScreen();
  const scenario::VtScreen& caller = chat.callerScreen();
  EXPECT_EQ(local.text(2, 41), "hello");
  EXPECT_EQ(local.text(2, 1, 39), "hi there, caller");
  EXPECT_EQ(caller.picture(), local.picture());
  for (int row = 1; row <= 24; ++row) {
    EXPECT_EQ(caller.foregrounds(row), local.foregrounds(row)) << row;
    EXPECT_EQ(caller.backgrounds(row), local.backgrounds(row)) << row;
  }
}

// The sysop's ESC ends the chat; the closing line follows it on a new line. The caller's
// VT terminal shows that line whole (an ESC right before it would join its "D" into
// ESC D), while the local console still gets the ESC echoed before it.
TEST(ChatScreenOnACall, TheClosingLineReachesTheCallerWhole) {
  constexpr std::string_view kClosingLine = "DuPlExTaLk. A Gravelmoth Release by QuIlLoN DrAkE.";
  scenario::ChatScenario chat({.commandTail = "1"});
  chat.type("bye");
  EXPECT_EQ(chat.run(), 0);
  scenario::VtScreen caller;
  caller.feed(chat.caller().sent());
  EXPECT_EQ(caller.text(3), kClosingLine);
  EXPECT_NE(chat.sim.machine.console.bytes().find("\x1b\r\n" + std::string(kClosingLine)),
            std::string::npos);
}

// A channel whose node record shows a local logon (speed 0) still has its line opened,
// and nothing at all reaches that line: not the screen, not its colors, not the echo of
// either side, not the closing line.
TEST(ChatScreenOnACall, LocalLogonOnAnOpenLineSendsItNothing) {
  scenario::ChatScenario chat({.commandTail = "1"});
  fixture::writeBbs(fixture::parseDescription("sysop The Sysop\n"
                                              "channel 1 port=1\n"
                                              "node 0 speed=0 user=1\n"
                                              "node 1 speed=0 user=1\n"
                                              "user 1 name=\"A Caller\" graphics=1\n"),
                    chat.sim.machine.drive.path());
  chat.callerTypes("yo");
  chat.type("hi");
  EXPECT_EQ(chat.run(), 0);
  EXPECT_TRUE(chat.caller().dtr()) << "the line was opened";
  EXPECT_EQ(chat.caller().sent(), "");
  EXPECT_EQ(chat.localScreen().text(2, 1, 39), "hi");
  EXPECT_EQ(chat.localScreen().text(2, 41), "yo");
}
