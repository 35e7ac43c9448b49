// When the machine's wait must end for the serial board: the nearest of every line's
// own times (a caller's lone ESC settling after its pause), and the next tick of the
// door's clock once the door has read the time; and a port above 8 answers on the
// extended INT 14h driver when no driver is named.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <vector>

#include "linux/layer/CallerKeyCleaner.h"
#include "linux/layer/CallerKeysLine.h"
#include "linux/port/LinuxSerial.h"
#include "linux/port/MachineWaitParty.h"
#include "linux/line/StreamLine.h"
#include "linux/wait/PollSet.h"
#include "pc/ComPorts.h"
#include "pc/ExtInt14Functions.h"
#include "pc/InterruptNumbers.h"
#include "pc/Uart8250Registers.h"
#include "support/LinePeer.h"

namespace {

using namespace pc::uart;

// COM1 and COM2, each a caller typing on a present-day terminal, each line with a clock
// of the test's own.
struct TwoCallers {
  TwoCallers()
      : serial(ports(), std::nullopt, [this](int port, const lnx::ComPortSetting&) {
          int ends[2];
          EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
          peers.push_back(ends[1]);
          uint64_t* now = &nowMs[port - 1];
          return std::make_unique<lnx::CallerKeysLine>(
              std::make_unique<lnx::StreamLine>(ends[0], ends[0], lnx::ByteStream::Ownership::Owned,
                                                0),
              [now] { return *now; });
        }) {
    for (const uint16_t base : kBases)
      serial.board().io.out(base + kModemControl, kMcrDtr | kMcrRts);
  }
  ~TwoCallers() {
    for (int peer : peers)
      close(peer);
  }
  static lnx::ComPortSettings ports() {
    lnx::ComPortSettings settings;
    for (int port = 1; port <= 2; ++port) {
      settings[port].baseAddress = kBases[port - 1];
      settings[port].irq = static_cast<uint8_t>(port == 1 ? 4 : 3);
    }
    return settings;
  }
  // Every caller presses Escape alone; the door's UARTs take what came.
  void escapeOnEveryLine() {
    for (int peer : peers)
      linetest::writeAll(peer, "\x1b");
    for (int peer : peers)
      ASSERT_FALSE(linetest::readable(peer, 0));
    lnx::PollSet set;
    serial.watch(set);
    ::poll(set.data(), set.size(), 200);
    serial.ready(set);
    for (const uint16_t base : kBases)
      serial.board().io.in(base + kLineStatus);
  }
  static uint64_t steadyMicroseconds() { return lnx::steadyMilliseconds() * 1000; }

  static constexpr uint16_t kBases[2] = {0x3F8, 0x2F8};
  uint64_t nowMs[2] = {0, 0};
  std::vector<int> peers;
  lnx::LinuxSerial serial;
};

constexpr uint64_t kSlackUs = 20'000;

TEST(SerialWake, TheNearestLineTimeEndsTheWait) {
  TwoCallers callers;
  callers.escapeOnEveryLine();
  callers.nowMs[1] = lnx::CallerKeyCleaner::kPauseMs - 5; // COM2's ESC settles in 5 ms
  const uint64_t now = TwoCallers::steadyMicroseconds();
  const std::optional<uint64_t> wake = callers.serial.wakeAtMicroseconds();
  ASSERT_TRUE(wake.has_value());
  EXPECT_LE(*wake, now + 5'000 + kSlackUs);
}

TEST(SerialWake, TheDoorsClockTicksThoughALineWaitsLonger) {
  TwoCallers callers;
  callers.escapeOnEveryLine(); // both settle a pause from now
  lnx::LinuxClock clock;
  lnx::MachineWaitParty party(callers.serial, clock);
  clock.timeOfDay(); // the door reads the time: it waits for the next tick
  const uint64_t now = TwoCallers::steadyMicroseconds();
  const std::optional<uint64_t> wake = party.wakeAtMicroseconds();
  ASSERT_TRUE(wake.has_value());
  EXPECT_LE(*wake, now + lnx::MachineWaitParty::kClockTickMicroseconds + kSlackUs);
}

TEST(SerialWake, APortAboveEightIsOnTheExtendedDriver) {
  int peer = -1;
  lnx::ComPortSettings ports;
  ports[9].line = "test";
  lnx::LinuxSerial serial(ports, std::nullopt, [&peer](int, const lnx::ComPortSetting&) {
    int ends[2];
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
    peer = ends[1];
    return std::make_unique<lnx::StreamLine>(ends[0], ends[0], lnx::ByteStream::Ownership::Owned,
                                             0);
  });
  auto call = [&serial](uint8_t function) {
    pc::Registers regs;
    regs.setAh(function);
    regs.dx = pc::extendedPortIndex(9);
    serial.board().cpu.softwareInterrupt(pc::kIntSerial, regs);
    return regs;
  };
  call(pc::ext14::kExtRaiseDtr);
  ASSERT_GE(peer, 0) << "raising DTR on port 9 answers its caller";
  linetest::writeAll(peer, "b");
  lnx::PollSet set;
  serial.watch(set);
  ::poll(set.data(), set.size(), 1000);
  serial.ready(set);
  call(pc::ext14::kExtStatus);
  EXPECT_EQ(call(pc::ext14::kExtReceive).al(), 'b');
  close(peer);
}

} // namespace
