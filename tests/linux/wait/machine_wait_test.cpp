#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

#include "linux/console/LinuxKeyboard.h"
#include "linux/line/MachineWaitParty.h"
#include "linux/line/StreamLine.h"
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
// sysop's keyboard on a pipe, the caller's side as the party. The test is the caller on
// the other end of the socket, and the door reading the UART's registers.
struct WaitRig {
  explicit WaitRig(uint32_t bitsPerSecond, int longestWaitMs = lnx::LinuxKeyboard::kNoLongestWait)
      : serial(comPorts(), std::nullopt,
               [this, bitsPerSecond](int, const lnx::ComPortSetting&) {
                 int ends[2];
                 EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
                 peer = ends[1];
                 return std::make_unique<lnx::StreamLine>(
                     ends[0], ends[0], lnx::ByteStream::Ownership::Owned, bitsPerSecond);
               }),
        keys(makePipe()), keyboard(keys[0], nullptr, longestWaitMs) {
    keyboard.setWaitParty(&party);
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
  lnx::LinuxSerial serial;
  lnx::LinuxClock clock;
  lnx::MachineWaitParty party{serial, clock};
  std::array<int, 2> keys;
  lnx::LinuxKeyboard keyboard;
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

} // namespace
