#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

#include "console/views/LinuxKeyboard.h"
#include "console/views/TerminalView.h"
#include "linux/port/MachineWaitParty.h"
#include "linux/line/StreamLine.h"
#include "linux/wait/DeadlineParty.h"
#include "linux/wait/MachineWait.h"
#include "pc/Uart8250Registers.h"
#include "support/LinePeer.h"

namespace {

using namespace pc::uart;

constexpr uint16_t kBase = 0x3F8;

uint64_t nowMicroseconds() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

// COM1's UART on one end of a socket pair, with the machine's wait around it: the
// sysop's keyboard on a pipe, the caller's side as a party. The test is the caller on
// the other end of the socket, and the door reading the UART's registers.
struct WaitRig {
  explicit WaitRig(uint32_t bitsPerSecond, int longestWaitMs = lnx::MachineWait::kNoLongestWait)
      : wait(longestWaitMs),
        serial(comPorts(), std::nullopt,
               [this, bitsPerSecond](int, const lnx::ComPortSetting&) {
                 int ends[2];
                 EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
                 peer = ends[1];
                 return std::make_unique<lnx::StreamLine>(
                     ends[0], ends[0], lnx::ByteStream::Ownership::Owned, bitsPerSecond);
               }),
        keys(makePipe()), keyboard(wait), terminal(keys[0], keyboard) {
    wait.join(party);
    wait.join(terminal);
    // The line opens when the door raises DTR, as a modem answers.
    serial.board().io.out(kBase + kModemControl, kMcrDtr | kMcrRts);
  }
  ~WaitRig() {
    close(keys[0]);
    close(keys[1]);
    if (peer >= 0)
      close(peer);
  }

  static lnx::ComPortSettings comPorts() {
    lnx::ComPortSettings ports;
    lnx::ComPortSetting& com1 = ports[1];
    com1.baseAddress = kBase;
    com1.irq = 4;
    return ports;
  }
  static std::array<int, 2> makePipe() {
    std::array<int, 2> ends{};
    EXPECT_EQ(pipe2(ends.data(), O_CLOEXEC), 0);
    return ends;
  }

  bool dataReady() { return serial.board().io.in(kBase + kLineStatus) & kLsrDataReady; }
  char readData() { return static_cast<char>(serial.board().io.in(kBase + kData)); }
  bool carrier() { return serial.board().io.in(kBase + kModemStatus) & pc::kLineDcd; }

  int peer = -1;
  lnx::MachineWait wait;
  lnx::LinuxSerial serial;
  lnx::LinuxClock clock;
  lnx::MachineWaitParty party{serial, clock};
  std::array<int, 2> keys;
  lnx::LinuxKeyboard keyboard;
  lnx::TerminalView terminal;
};

TEST(MachineWait, BytesInHandAreTakenBeforeAnyWait) {
  WaitRig rig(0);
  linetest::writeAll(rig.peer, "ab");
  EXPECT_EQ(rig.keyboard.readKey(), ""); // the wait: the line reads both
  // Both are in hand now: in the UART, then in the line's queue. No wait comes between.
  ASSERT_TRUE(rig.party.inHand());
  ASSERT_TRUE(rig.dataReady());
  EXPECT_EQ(rig.readData(), 'a');
  EXPECT_TRUE(rig.party.inHand()) << "the second byte of the pair is in hand";
  rig.keyboard.readKey(); // a pass of the loop: would hang if it waited
  ASSERT_TRUE(rig.dataReady());
  EXPECT_EQ(rig.readData(), 'b');
  rig.keyboard.readKey(); // b was taken during this pass: the door's ring may hold it
  rig.party.loopPassed(); // a pass that took nothing
  EXPECT_FALSE(rig.party.inHand());
}

TEST(MachineWait, APacedLineWaitsForItsNextCharacterTime) {
  WaitRig rig(9600); // 960 characters a second: 1042 us each
  linetest::writeAll(rig.peer, "ab");
  rig.keyboard.readKey();
  ASSERT_TRUE(rig.dataReady()); // after a quiet line: at once
  EXPECT_EQ(rig.readData(), 'a');
  const uint64_t afterFirst = nowMicroseconds();
  rig.keyboard.readKey(); // the pass that took it ends at once
  rig.party.loopPassed(); // and one that took nothing
  EXPECT_FALSE(rig.party.inHand()) << "the pacer holds the second byte";
  const std::optional<uint64_t> wake = rig.party.wakeAtMicroseconds();
  ASSERT_TRUE(wake.has_value());
  EXPECT_LE(*wake, afterFirst + 1042);
  rig.keyboard.readKey(); // waits for that time, not for an event that never comes
  EXPECT_GE(nowMicroseconds(), *wake);
  ASSERT_TRUE(rig.dataReady());
  EXPECT_EQ(rig.readData(), 'b');
}

TEST(MachineWait, AHangUpSeenByTheWaitDropsTheCarrierAtTheNextLook) {
  WaitRig rig(0);
  EXPECT_TRUE(rig.carrier());
  close(rig.peer);
  rig.peer = -1;
  EXPECT_TRUE(rig.carrier()) << "a look at the register asks no one";
  rig.keyboard.readKey(); // the wait sees the hang-up
  EXPECT_FALSE(rig.carrier());
}

TEST(MachineWait, SendsLeaveTogetherBeforeTheWait) {
  WaitRig rig(0, 1);
  for (const char c : std::string("xyz")) {
    rig.serial.board().io.in(kBase + kLineStatus);
    rig.serial.board().io.out(kBase + kData, static_cast<uint8_t>(c));
  }
  EXPECT_FALSE(linetest::readable(rig.peer, 0)) << "nothing leaves on a port access";
  rig.keyboard.readKey();
  EXPECT_EQ(linetest::readSome(rig.peer), "xyz"); // one write
}

struct Pipe {
  Pipe() { EXPECT_EQ(pipe2(fds, O_CLOEXEC), 0); }
  ~Pipe() {
    ::close(fds[0]);
    ::close(fds[1]);
  }
  void send(const std::string& bytes) { linetest::writeAll(fds[1], bytes); }
  int fds[2] = {-1, -1};
};

// A party with one descriptor, which records what the wait asked of it.
struct PipeParty : lnx::WaitParty {
  explicit PipeParty(int fd) : fd(fd) {}
  void loopPassed() override { ++passes; }
  bool inHand() override { return held; }
  void beforeLook() override { ++flushes; }
  void beforeWait() override { ++waits; }
  std::optional<uint64_t> wakeAtMicroseconds() override { return wakeAt; }
  void watch(lnx::PollSet& set) override { index = set.add(fd, POLLIN); }
  void ready(const lnx::PollSet& set) override { sawReadable = set.revents(index) & POLLIN; }
  void afterWait() override { ++waited; }

  int fd;
  std::size_t index = lnx::PollSet::kNone;
  bool held = false;
  std::optional<uint64_t> wakeAt;
  int passes = 0;
  int flushes = 0;
  int waits = 0;
  int waited = 0;
  bool sawReadable = false;
};

// A pass of the door's loop as the keyboard makes it.
bool pass(lnx::MachineWait& wait) {
  wait.loopPassed();
  return wait.pass();
}

TEST(MachineWait, APartysDescriptorEndsTheWait) {
  Pipe line;
  PipeParty party(line.fds[0]);
  lnx::MachineWait wait;
  wait.join(party);
  line.send("x");
  EXPECT_TRUE(pass(wait)); // returns at once: the line has a byte
  EXPECT_TRUE(party.sawReadable);
  EXPECT_EQ(party.passes, 1);
  EXPECT_EQ(party.flushes, 1) << "what was sent leaves before the wait";
  EXPECT_EQ(party.waits, 1);
  EXPECT_EQ(party.waited, 1);
}

TEST(MachineWait, SomethingInHandSkipsTheWaitAndTheFlush) {
  Pipe line;
  PipeParty party(line.fds[0]);
  PipeParty other(line.fds[0]);
  party.held = true;
  lnx::MachineWait wait(60000); // a minute: a wait would be seen
  wait.join(party);
  wait.join(other);
  for (int i = 0; i < 3; ++i)
    pass(wait); // would hang for a minute if it waited
  EXPECT_EQ(other.passes, 3) << "every party sees every pass";
  // One look without waiting (the first), then none until the busy interval has passed.
  EXPECT_LE(other.flushes, 1);
  EXPECT_EQ(other.waits, 0) << "the frame is drawn only before a wait";
  EXPECT_EQ(other.waited, 0);
}

TEST(MachineWait, TheNearestDeadlineEndsTheWait) {
  Pipe line;
  PipeParty party(line.fds[0]);
  const auto now = std::chrono::steady_clock::now();
  party.wakeAt = nowMicroseconds() + 60'000'000;
  lnx::DeadlineParty deadline([now] { return now + std::chrono::milliseconds(1); });
  lnx::DeadlineParty none([] { return std::nullopt; });
  lnx::MachineWait wait;
  wait.join(party);
  wait.join(none);
  wait.join(deadline);
  EXPECT_TRUE(pass(wait)); // would hang for a minute without the nearest deadline
  EXPECT_FALSE(party.sawReadable);
  EXPECT_GE(nowMicroseconds(), *deadline.wakeAtMicroseconds());
}

} // namespace
