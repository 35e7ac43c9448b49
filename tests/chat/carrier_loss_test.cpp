/*
 * Runs whole simulated chats over three ways of reaching the line and takes the carrier away at
 * many moments, checking that both screens fall silent while typed input still reaches the panes.
 * A Chat drives itself: whenever the simulated keyboard runs empty it calls nextStep, which types
 * the next key, drops the carrier or notes how much has been written so far. The two loss tests
 * first run a reference chat whose carrier holds and compare the others with it. The last test has
 * no caller and records the driver calls of a local chat instead.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "fixture/BbsDescription.h"
#include "fixture/BbsWriter.h"
#include "support/SimDoor.h"

namespace door {
namespace {

constexpr const char* kClosingLine = "DuPlExTaLk. A Gravelmoth Release by QuIlLoN DrAkE.";
constexpr uint8_t kCom1Vector = 0x0C;
constexpr std::string_view kOperator = "hello there";
// Must be as long as kOperator, because one turn number indexes both texts: each has 11
// characters, so turns run from 0 to 10 and ESC falls on step 22.
constexpr std::string_view kCaller = "hi sysop~ok";
// Each turn is an operator key, then a caller byte; then ESC.
constexpr size_t kEscStep = 2 * kOperator.size();

// Two chats given the same keys must end with equal tuples. That shows input was still processed
// after a loss, when the screens can no longer tell.
auto paneState(const ChatPane& pane) {
  return std::make_tuple(pane.row, pane.column, pane.wordBuffer, pane.cycleStep,
                         pane.lowerHalfPending);
}

// One way for the door to reach the line. The two text lines go into the BBS description and the
// driver into the simulated PC. The caller's end is found by a function, since it exists only once
// a machine has been built.
struct Method {
  const char* name;
  const char* mainLine;
  const char* channelLine;
  pc::Int14Driver driver;
  std::function<sim::CallerPeer&(sim::SimSerial&)> peer;
  // Whether the line the door opened has been released again.
  std::function<bool(sim::SimMachine&)> released;
};

const Method kMethods[] = {
    {"uart", "main port=uart", "channel 1 port=1 flow=on", pc::Int14Driver::None,
     [](sim::SimSerial& s) -> sim::CallerPeer& { return s.com(1); },
     [](sim::SimMachine& m) {
       // The line counts as released when COM1's interrupt vector holds the BIOS default handler
       // again.
       return m.serial.cpu.vector(kCom1Vector) == pc::Cpu::kBiosDefaultHandler;
     }},
    {"fossil", "main port=fossil", "channel 1 port=1 flow=on", pc::Int14Driver::Fossil,
     [](sim::SimSerial& s) -> sim::CallerPeer& { return s.com(1); },
     [](sim::SimMachine& m) { return !m.serial.fossil().active(0); }},
    {"extended", "main port=ext", "channel 1 port=9 flow=on", pc::Int14Driver::Extended,
     [](sim::SimSerial& s) -> sim::CallerPeer& { return s.extendedPort(9); },
     [](sim::SimMachine&) { return true; }},
};

// A chat on channel 1: the operator and the caller take turns, one key each per pass
// of the keyboard, then the operator presses ESC.
struct Chat {
  explicit Chat(const Method& method)
      : sim("1", method.driver), caller(method.peer(sim.machine.serial)) {
    fixture::writeBbs(fixture::parseDescription(std::string(method.mainLine) + "\n" +
                                                method.channelLine +
                                                "\nnode 1 speed=38400 user=1\nuser 1 page=0\n"),
                      sim.machine.drive.path());
    sim.machine.drive.writeFile("GM_DT10.cfg", support::kPlainChatConfig);
    // The callback keeps a pointer to this Chat, so a Chat must stay where it was built: a copy or
    // a move would leave the keyboard calling the old object.
    sim.machine.keyboard.whenEmpty = [this] { nextStep(); };
  }

  // Steps 0 to 21 alternate: step 0 types the operator's "h", step 1 the caller's "h", step 2 the
  // operator's "e", step 3 the caller's "i". From step 22 on each call presses ESC. The drop and
  // the size records come before the key, so they describe the output as it stood before this
  // step's input.
  void nextStep() {
    const size_t turn = steps / 2;
    if (steps == dropAtStep) {
      caller.setCarrier(false);
      consoleAtDrop = sim.machine.console.bytes().size();
      callerAtDrop = caller.sent().size();
    }
    // Zero turns this off. Otherwise the sizes are taken on every pass once the poll count has
    // reached lossPoll, so the first entry already includes any text that was still going out when
    // the loss was seen.
    if (lossPoll > 0 && caller.statusPolls() >= lossPoll) {
      consoleSizesAfterLoss.push_back(sim.machine.console.bytes().size());
      callerSizesAfterLoss.push_back(caller.sent().size());
    }
    // Taken once, before ESC is pushed, so the looks at the carrier made while the chat closes are
    // not counted.
    if (steps == kEscStep)
      pollsAtEsc = caller.statusPolls();
    if (steps >= kEscStep)
      sim.machine.keyboard.pushKey("\x1b");
    else if (steps % 2 == 0)
      sim.machine.keyboard.pushKey(std::string(1, kOperator[turn]));
    else
      caller.type(kCaller.substr(turn, 1));
    ++steps;
  }

  // Declared before caller, whose initialiser needs the finished machine; members are built in
  // declaration order.
  support::SimDoor sim;
  sim::CallerPeer& caller;
  size_t steps = 0;
  // SIZE_MAX is a step the count does not reach, so by default the carrier stays up.
  size_t dropAtStep = SIZE_MAX;
  size_t consoleAtDrop = 0;
  size_t callerAtDrop = 0;
  int lossPoll = 0;
  std::vector<size_t> consoleSizesAfterLoss;
  std::vector<size_t> callerSizesAfterLoss;
  int pollsAtEsc = 0;
};

// Expects both chats to have run to their end with the same keys, as the panes are compared in
// their final state. The door must have ended normally, with its result file written and no error
// file.
void expectEndedWellAfterTheLoss(Chat& chat, Chat& reference, const Method& method) {
  sim::SimMachine& machine = chat.sim.machine;
  EXPECT_EQ(machine.drive.readFile("GM_DT10.TMP"), " 0\r\n");
  EXPECT_FALSE(machine.drive.exists("GM_DT10.err"));
  EXPECT_TRUE(method.released(machine)) << "the line is released";
  EXPECT_FALSE(chat.caller.dtr()) << "carrier loss lowered DTR";
  EXPECT_EQ(machine.console.bytes().find(kClosingLine), std::string::npos);
  EXPECT_EQ(chat.caller.sent().find(kClosingLine), std::string::npos);
  EXPECT_EQ(paneState(chat.sim.door.operatorPane), paneState(reference.sim.door.operatorPane))
      << "the operator's keys still reach the pane";
  EXPECT_EQ(paneState(chat.sim.door.callerPane), paneState(reference.sim.door.callerPane))
      << "the caller's bytes still reach the pane";
}

TEST(CarrierLoss, BetweenKeysSilencesBothScreensAtOnce) {
  for (const Method& method : kMethods) {
    SCOPED_TRACE(method.name);
    Chat reference(method);
    ASSERT_EQ(reference.sim.run(), 0);
    // The reference must show the closing line on both sides, or its absence after a loss would
    // prove nothing.
    ASSERT_NE(reference.sim.machine.console.bytes().find(kClosingLine), std::string::npos);
    ASSERT_NE(reference.caller.sent().find(kClosingLine), std::string::npos);
    // Includes kEscStep itself, where the carrier goes just before ESC is pressed.
    for (size_t step = 0; step <= kEscStep; ++step) {
      SCOPED_TRACE(step);
      Chat chat(method);
      chat.dropAtStep = step;
      EXPECT_EQ(chat.sim.run(), 0);
      EXPECT_EQ(chat.sim.machine.console.bytes().size(), chat.consoleAtDrop)
          << "nothing on the local console after the loss";
      EXPECT_EQ(chat.caller.sent().size(), chat.callerAtDrop) << "nothing to the caller";
      const std::string& console = chat.sim.machine.console.bytes();
      const std::string& sent = chat.caller.sent();
      // What came out before the loss must be the beginning of the reference output, so the drop
      // changes nothing retroactively.
      EXPECT_EQ(console, reference.sim.machine.console.bytes().substr(0, console.size()));
      EXPECT_EQ(sent, reference.caller.sent().substr(0, sent.size()));
      expectEndedWellAfterTheLoss(chat, reference, method);
    }
  }
}

// Carrier lost at the nth look at the modem status before ESC: also in the middle of a
// text going out, or while the door waits for CTS. The text being written when the loss
// is seen may finish (its carrier check came before); nothing is written from the next
// pass of the chat on.
TEST(CarrierLoss, AtAnyLookAtTheCarrierOutputEndsWithinThePass) {
  for (const Method& method : kMethods) {
    SCOPED_TRACE(method.name);
    Chat reference(method);
    ASSERT_EQ(reference.sim.run(), 0);
    ASSERT_GT(reference.pollsAtEsc, 0);
    // Tries polls 1 to 40 one by one, then every 17th (57, 74 and so on), to keep the number of
    // whole chats down.
    for (int poll = 1; poll <= reference.pollsAtEsc; poll += (poll < 40 ? 1 : 17)) {
      SCOPED_TRACE(poll);
      Chat chat(method);
      chat.lossPoll = poll;
      chat.caller.dropCarrierAfterPolls(poll);
      EXPECT_EQ(chat.sim.run(), 0);
      // Without this the loops below would pass with nothing to compare.
      ASSERT_FALSE(chat.consoleSizesAfterLoss.empty());
      for (const size_t size : chat.consoleSizesAfterLoss)
        EXPECT_EQ(size, chat.sim.machine.console.bytes().size());
      for (const size_t size : chat.callerSizesAfterLoss)
        EXPECT_EQ(size, chat.caller.sent().size());
      expectEndedWellAfterTheLoss(chat, reference, method);
    }
  }
}

// Channel 0: the chat polls the method, yet no line is opened and none is released.
TEST(CarrierLoss, LocalConsoleNeverReleasesALine) {
  support::SimDoor sim("", pc::Int14Driver::Fossil);
  fixture::writeBbs(fixture::parseDescription("main port=fossil\nnode 0 user=1\nuser 1\n"),
                    sim.machine.drive.path());
  sim.machine.drive.writeFile("GM_DT10.cfg", support::kPlainChatConfig);
  int passes = 0;
  sim.machine.keyboard.whenEmpty = [&] {
    if (++passes == 3)
      sim.machine.keyboard.pushKey("\x1b");
  };
  // Notes the function number and DX of each call, then hands it on to the FOSSIL driver, so the
  // door gets the answers it would get without the recorder.
  struct Recorder : pc::Int14Service {
    explicit Recorder(pc::Int14Service& driver) : driver(driver) {}
    void call(pc::Registers& regs) override {
      functions += static_cast<char>(regs.ah());
      indexes.insert(regs.dx);
      driver.call(regs);
    }
    pc::Int14Service& driver;
    std::string functions;
    std::set<uint16_t> indexes;
  } recorder(sim.machine.serial.fossil());
  sim.machine.serial.cpu.setInt14Service(&recorder);

  EXPECT_EQ(sim.run(), 0);
  EXPECT_FALSE(sim.door.state.lineOpen);
  // An empty record would pass here too; the count below rules that out, as ESC comes only on the
  // third pass.
  EXPECT_EQ(recorder.functions.find_first_not_of('\x0C'), std::string::npos)
      << "only look-aheads, no initialise and no release";
  EXPECT_GE(recorder.functions.size(), 3u) << "every pass asks the method";
  // 0xFFFF is 0 less 1 in 16 bits, just as port 1 is index 0 in the FOSSIL entry of kMethods.
  EXPECT_EQ(recorder.indexes, std::set<uint16_t>{0xFFFF});
  EXPECT_NE(sim.machine.console.bytes().find(kClosingLine), std::string::npos);
}

} // namespace
} // namespace door
