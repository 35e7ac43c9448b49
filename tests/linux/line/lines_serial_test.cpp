/*
 * Checks three ways a door's line meets a Linux terminal device: a serial device opened by name,
 * the modem-line ioctl beneath it, and a pty whose slave a peer opens. For the serial tests a pty
 * pair plays the device and the test talks from the master; the pty tests turn this round, with
 * the line holding the master. Modem status and hang-ups reach a line through its wait, so a test
 * changes the far side, calls look() and only then reads modemStatus(). Modem lines come from
 * fakes where a pty has none to give.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <pty.h>
#include <sstream>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "linux/line/IoctlModemControl.h"
#include "linux/line/PtyLine.h"
#include "linux/line/SerialLine.h"
#include "support/LinePeer.h"

namespace {

using linetest::readable;
using linetest::readBytes;
using linetest::receiveBytes;
using linetest::writeAll;

// A device's modem-control lines as a test sets and sees them.
struct FakeModemControl : lnx::ModemControl {
  uint8_t lines = pc::kLineCts | pc::kLineDsr | pc::kLineDcd;
  uint8_t driven = 0;
  int writes = 0;
  uint8_t status() override { return lines; }
  void setControl(uint8_t control) override {
    driven = control;
    ++writes;
  }
};

// A pty pair standing in for a serial device: the line opens the slave by name, the
// test is the far end on the master.
struct PtyPair {
  int master = -1;
  int slave = -1;
  std::string name;
  PtyPair() {
    // openpty() is not told the buffer's size, so path must be long enough for any slave name.
    char path[128];
    EXPECT_EQ(openpty(&master, &slave, path, nullptr, nullptr), 0);
    name = path;
  }
  ~PtyPair() {
    close(slave);
    close(master);
  }
};

TEST(SerialLine, RawBytesBothWaysAndSettingsRestored) {
  PtyPair pty;
  termios before{};
  // Terminal settings belong to the device, not to a descriptor, so the test's own slave
  // descriptor shows what the line changes through the one it opened.
  ASSERT_EQ(tcgetattr(pty.slave, &before), 0);
  ASSERT_TRUE(before.c_lflag & ICANON);
  {
    lnx::SerialLine line(pty.name, std::nullopt, std::make_unique<FakeModemControl>());
    termios during{};
    ASSERT_EQ(tcgetattr(pty.slave, &during), 0);
    EXPECT_FALSE(during.c_lflag & (ICANON | ECHO));
    // With CLOCAL the terminal driver ignores the carrier, which leaves ModemControl as the source
    // of the modem lines.
    EXPECT_TRUE(during.c_cflag & CLOCAL);
    // Raw: no echo, no CR/LF mapping, every byte as it is.
    writeAll(pty.master, std::string("a\r\n\x03\xff\0", 6));
    // The explicit length keeps the trailing NUL. In line mode the CR would arrive as LF and 0x03
    // would be taken as the interrupt key.
    EXPECT_EQ(receiveBytes(line, 6), std::string("a\r\n\x03\xff\0", 6));
    line.send("b\n\xff");
    line.flush();
    EXPECT_EQ(readBytes(pty.master, 3), "b\n\xff");
    EXPECT_FALSE(readable(pty.master, 0)); // nothing echoed back
  }
  // The line was destroyed with the block above, so this reads what its destructor put back.
  termios after{};
  ASSERT_EQ(tcgetattr(pty.slave, &after), 0);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
}

TEST(SerialLine, ModemLinesGoThroughModemControl) {
  PtyPair pty;
  auto fake = std::make_unique<FakeModemControl>();
  // Taken before the move: the line owns the fake from then on, and the reference holds only as
  // long as the line lives.
  FakeModemControl& lines = *fake;
  lnx::SerialLine line(pty.name, std::nullopt, std::move(fake));
  for (uint8_t device : {uint8_t{pc::kLineCts | pc::kLineDsr | pc::kLineDcd}, uint8_t{pc::kLineCts},
                         uint8_t{pc::kLineDcd | pc::kLineRi}, uint8_t{0}}) {
    lines.lines = device;
    linetest::look(line); // the lines are read by the wait, not by the door's look
    EXPECT_EQ(line.modemStatus(), device);
  }
  for (uint8_t control : {uint8_t{pc::kLineDtr | pc::kLineRts}, uint8_t{pc::kLineRts},
                          uint8_t{pc::kLineDtr}, uint8_t{0}}) {
    // Control goes to the device at once, with no look() in between, unlike status.
    line.setModemControl(control);
    EXPECT_EQ(lines.driven, control);
  }
  // Dropping DTR is the modem's business: the device stays open.
  line.send("still");
  line.flush();
  EXPECT_EQ(readBytes(pty.master, 5), "still");
}

TEST(SerialLine, SetsTheGivenSpeed) {
  PtyPair pty;
  lnx::SerialLine line(pty.name, 9600, std::make_unique<FakeModemControl>());
  termios now{};
  ASSERT_EQ(tcgetattr(pty.slave, &now), 0);
  EXPECT_EQ(cfgetospeed(&now), B9600);
  // A character costs ten bits on the wire, so 9600 / 10 = 960.
  EXPECT_EQ(line.charactersPerSecond(), 960u);
}

TEST(SerialLine, RefusesWhatIsNotASerialDevice) {
  // Three different failures: a path that does not open, a device that opens but is no terminal,
  // and a real terminal asked for a speed that has no termios constant.
  EXPECT_THROW(lnx::SerialLine("/nonexistent/tty", std::nullopt), std::runtime_error);
  EXPECT_THROW(lnx::SerialLine("/dev/null", std::nullopt), std::runtime_error);
  PtyPair pty;
  EXPECT_THROW(lnx::SerialLine(pty.name, 12345), std::runtime_error);
}

TEST(IoctlModemControl, DeviceWithoutLinesIsALocalConnection) {
  PtyPair pty;
  lnx::IoctlModemControl control(pty.slave);
  // A pty has no modem lines to query; the failed query must read as a standing connection, or
  // such a device would seem to have no caller.
  EXPECT_EQ(control.status(), pc::kLineCts | pc::kLineDsr | pc::kLineDcd);
  control.setControl(0); // nothing to drive, no failure
}

// What the fake ioctl answers TIOCMGET with: a failure's errno, or the lines.
struct FakeTiocmget {
  int error = 0;
  int bits = 0;
};
// The fake ioctl is a plain function with no object to hold its answer, so each row passes it
// through this global and the test clears it at the end.
FakeTiocmget fakeTiocmget;

int fakeModemIoctl(int, unsigned long request, int* bits) {
  // Other requests succeed and leave bits untouched.
  if (request != TIOCMGET) {
    return 0;
  }
  if (fakeTiocmget.error != 0) {
    errno = fakeTiocmget.error;
    return -1;
  }
  *bits = fakeTiocmget.bits;
  return 0;
}

// ENOTTY and EINVAL mean the device has no such lines, which counts as connected. The other errors
// listed mean the device is lost, so DCD and DSR fall and only CTS stays. When the query works,
// the bits are translated one by one: TIOCM_CTS | TIOCM_DSR gives CTS and DSR without a carrier.
TEST(IoctlModemControl, OnlyADeviceWithoutModemLinesReadsAsConnected) {
  constexpr uint8_t kAllUp = pc::kLineCts | pc::kLineDsr | pc::kLineDcd;
  struct Row {
    const char* name;
    FakeTiocmget answer;
    uint8_t status;
  };
  const Row rows[] = {
      {"ENOTTY: no modem lines", {ENOTTY, 0}, kAllUp},
      {"EINVAL: no modem lines", {EINVAL, 0}, kAllUp},
      {"EIO: hung up by the driver", {EIO, 0}, pc::kLineCts},
      {"ENXIO: the adapter is gone", {ENXIO, 0}, pc::kLineCts},
      {"ENODEV", {ENODEV, 0}, pc::kLineCts},
      {"EBADF", {EBADF, 0}, pc::kLineCts},
      {"lines read", {0, TIOCM_CTS | TIOCM_DSR | TIOCM_CAR}, kAllUp},
      {"carrier dropped", {0, TIOCM_CTS | TIOCM_DSR}, pc::kLineCts | pc::kLineDsr},
      {"ring", {0, TIOCM_RNG}, pc::kLineRi},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    fakeTiocmget = row.answer;
    // The fake ignores the descriptor, so 3 need not be a device.
    lnx::IoctlModemControl control(3, fakeModemIoctl);
    EXPECT_EQ(control.status(), row.status);
  }
  fakeTiocmget = {};
}

TEST(PtyLine, CarrierFollowsThePeerOnTheSlave) {
  std::ostringstream names;
  lnx::PtyLine line(names);
  EXPECT_EQ(names.str(), "pty: " + line.slaveName() + "\n");
  EXPECT_EQ(line.modemStatus() & pc::kLineDcd, 0);
  EXPECT_FALSE(linetest::look(line)) << "a master without a peer is not watched";
  line.send("nobody hears this");
  line.flush();

  // O_NOCTTY keeps the slave from becoming the test process's controlling terminal.
  int peer = open(line.slaveName().c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(peer, 0);
  // The peer is already there, so the wait ends at once although -1 gives it no interrupt
  // descriptor.
  EXPECT_TRUE(line.waitForPeer(-1));
  EXPECT_EQ(line.modemStatus(), pc::kLineCts | pc::kLineDsr | pc::kLineDcd);
  EXPECT_FALSE(readable(peer, 0)); // what was sent without a carrier was dropped

  writeAll(peer, "hi\r\n");
  EXPECT_EQ(receiveBytes(line, 4), "hi\r\n"); // the slave is raw
  line.send("a\nb");
  line.flush();
  EXPECT_EQ(readBytes(peer, 3), "a\nb");

  close(peer);
  // The close reaches the master as an event, and the carrier falls when the wait handles it.
  EXPECT_TRUE(linetest::look(line, linetest::kWaitMs));
  EXPECT_EQ(line.modemStatus() & pc::kLineDcd, 0);
  EXPECT_EQ(line.receive(), std::nullopt);
}

TEST(PtyLine, DtrLowHangsUpThePeer) {
  std::ostringstream names;
  lnx::PtyLine line(names);
  // O_NONBLOCK keeps the read below from hanging the test should the line not hang up.
  int peer = open(line.slaveName().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(peer, 0);
  line.setModemControl(pc::kLineRts);
  EXPECT_EQ(line.modemStatus() & pc::kLineDcd, 0);
  ASSERT_TRUE(readable(peer));
  char byte;
  EXPECT_LE(read(peer, &byte, 1), 0); // end of file or EIO: the master is gone
  close(peer);
}

TEST(PtyLine, WaitForPeerEndsOnInterrupt) {
  std::ostringstream names;
  lnx::PtyLine line(names);
  int signal[2];
  ASSERT_EQ(pipe(signal), 0);
  // The byte is in the pipe before the wait starts and no peer opens the slave, so only the
  // interrupt can end the wait, and the result is false.
  writeAll(signal[1], "x");
  EXPECT_FALSE(line.waitForPeer(signal[0]));
  close(signal[0]);
  close(signal[1]);
}

} // namespace
