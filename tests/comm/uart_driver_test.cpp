/*
 * Runs a UartDriver against a simulated serial machine and checks it from both ends. A test sets
 * registers, the interrupt mask and vectors through the simulated ports and CPU, installs the
 * driver, then lets the simulated caller type or change its modem lines. Received bytes pass
 * through the driver's interrupt handler into a ring that hasByte and readByte empty; sent bytes
 * are read back from the caller. Tests that need another starting state, or one machine per row,
 * build their own SimSerial beside the fixture's.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "comm/UartDriver.h"
#include "pc/InterruptNumbers.h"
#include "pc/Uart8250Registers.h"
#include "sim/SimSerial.h"

namespace {

using door::UartDriver;
using namespace pc::uart;

constexpr uint16_t kCom2 = 0x2F8;
constexpr uint16_t kCom1 = 0x3F8;
// Differs from the driver's own handler and from the BIOS default, so saving and restoring the
// vector can be told apart from leaving it alone.
constexpr pc::FarPointer kHostsHandler{0x0070, 0x0123};

// Bytes 0..250 repeating: every slot's byte differs from its neighbours'.
std::string pattern(size_t length) {
  // 251 is below 256, so each value fits a byte, and bytes 256 places apart still differ: index 0
  // gives 0, index 256 gives 5.
  std::string bytes;
  for (size_t i = 0; i < length; ++i)
    bytes.push_back(static_cast<char>(i % 251));
  return bytes;
}

class UartDriverTest : public ::testing::Test {
 protected:
  uint8_t reg(uint16_t base, uint16_t offset) { return serial.io.in(base + offset); }
  void setReg(uint16_t base, uint16_t offset, uint8_t value) {
    serial.io.out(base + offset, value);
  }
  uint8_t picMask() { return serial.io.in(pc::Pic8259::kMaskPort); }
  void setPicMask(uint8_t mask) { serial.io.out(pc::Pic8259::kMaskPort, mask); }
  // Goes through the DOS call, with the number in AL and the address in DS:DX, as a program
  // running before the door would set it.
  void setVector(uint8_t number, pc::FarPointer address) {
    pc::Registers regs;
    regs.setAh(pc::kDosSetVector);
    regs.setAl(number);
    regs.ds = address.segment;
    regs.dx = address.offset;
    serial.cpu.softwareInterrupt(pc::kIntDos, regs);
  }
  void installOnCom2(int16_t flowMode = 1) { driver.install(2, kCom2, 3, flowMode); }
  // Asks hasByte before each read, because readByte gives 0 for an empty ring and pattern() holds
  // real zero bytes.
  std::string readAll() {
    std::string bytes;
    while (driver.hasByte())
      bytes.push_back(static_cast<char>(driver.readByte()));
    return bytes;
  }

  // The order of these members matters: the driver is built on the machine's CPU and ports, so it
  // must come after the machine and be destroyed before it.
  sim::SimSerial serial;
  sim::CallerPeer& caller = serial.com(2);
  UartDriver driver{serial.cpu, serial.io};
};

TEST_F(UartDriverTest, DefaultsBeforeInstall) {
  EXPECT_EQ(driver.portNumber(), 2);
  EXPECT_EQ(driver.baseAddress(), 0x2F8);
  EXPECT_EQ(driver.vector(), 0x0B);
  EXPECT_EQ(driver.picMask(), 0xF7);
  EXPECT_NE(driver.ctsFlow(), 0);
  caller.type("x");
  EXPECT_EQ(driver.hasByte(), 0);
  EXPECT_EQ(driver.readByte(), 0);
}

TEST_F(UartDriverTest, InstallProgramsTheUartAndControllerAndHooksTheVector) {
  // While the divisor latch bit is set, the interrupt enable register's address reaches the
  // divisor instead, so install has to clear the bit; the other line settings must survive.
  setReg(kCom2, kLineControl, kLcrDivisorLatch | 0x1B);
  setReg(kCom2, kModemControl, 0);
  setPicMask(0xFF);
  setVector(0x0B, kHostsHandler);

  installOnCom2();
  EXPECT_EQ(reg(kCom2, kLineControl), 0x1B); // only the divisor latch bit cleared
  EXPECT_EQ(reg(kCom2, kInterruptEnable), 0x01);
  // DTR (1), RTS (2) and OUT2 (8) together; on a PC, OUT2 lets the UART's interrupt through to the
  // controller.
  EXPECT_EQ(reg(kCom2, kModemControl), 0x0B);
  EXPECT_EQ(picMask(), 0xF7);
  EXPECT_EQ(serial.cpu.vector(0x0B), driver.handlerAddress());
  EXPECT_EQ(driver.savedVector(), kHostsHandler);
  EXPECT_TRUE(serial.cpu.interruptsEnabled());
  EXPECT_TRUE(caller.dtr());
  EXPECT_TRUE(caller.rts());

  // Taken before the removal, so only a hang-up that remove itself causes would change the count.
  const int hangUps = caller.hangUps();
  driver.remove();
  EXPECT_EQ(reg(kCom2, kInterruptEnable), 0x00);
  EXPECT_EQ(reg(kCom2, kModemControl), 0x0B); // DTR, RTS and OUT2 stay on
  EXPECT_EQ(picMask(), 0xFF);
  EXPECT_EQ(serial.cpu.vector(0x0B), kHostsHandler);
  EXPECT_TRUE(serial.cpu.interruptsEnabled());
  EXPECT_EQ(caller.hangUps(), hangUps);
}

TEST_F(UartDriverTest, InterruptLineGivesVectorAndMask) {
  struct Row {
    int16_t irq;
    uint16_t base;
    uint8_t vector;
    uint8_t mask;
  };
  const Row rows[] = {
      {3, kCom2, 0x0B, 0xF7},
      {4, kCom1, 0x0C, 0xEF},
      {8, kCom2, 0x10, 0xFF}, // no line of the first controller: nothing unmasked
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.irq);
    sim::SimSerial fresh;
    UartDriver uart{fresh.cpu, fresh.io};
    fresh.io.out(pc::Pic8259::kMaskPort, 0xFF);
    uart.install(1, static_cast<int16_t>(row.base), row.irq, 0);
    EXPECT_EQ(uart.vector(), row.vector);
    EXPECT_EQ(uart.picMask(), row.mask);
    EXPECT_EQ(fresh.io.in(pc::Pic8259::kMaskPort), row.mask);
    EXPECT_EQ(fresh.cpu.vector(row.vector), uart.handlerAddress());
    EXPECT_EQ(uart.savedVector(), pc::Cpu::kBiosDefaultHandler);
  }
}

TEST_F(UartDriverTest, RemoveMasksTheLineEvenIfItWasUnmaskedBeforeInstall) {
  setPicMask(0x00);
  driver.install(1, kCom1, 4, 0);
  driver.remove();
  EXPECT_EQ(picMask(), 0x10);
}

TEST_F(UartDriverTest, AByteWaitingBeforeInstallArrivesOnceInstalled) {
  caller.type("z");
  installOnCom2();
  EXPECT_EQ(driver.hasByte(), 1);
  EXPECT_EQ(driver.readByte(), 'z');
  EXPECT_EQ(serial.pic.inService(), 0); // the handler ended its interrupt
}

TEST_F(UartDriverTest, EveryByteOfAFullRingIsDeliveredInOrder) {
  installOnCom2();
  // One slot stays free, since equal read and write indexes mean an empty ring; a full one holds
  // kRingSlots - 1 bytes.
  const std::string bytes = pattern(UartDriver::kRingSlots - 1);
  caller.type(bytes);
  EXPECT_EQ(driver.hasByte(), 1);
  EXPECT_EQ(driver.writeIndex(), UartDriver::kRingSlots - 1);
  EXPECT_EQ(readAll(), bytes);
}

TEST_F(UartDriverTest, AByteArrivingAtAFullRingIsDropped) {
  installOnCom2();
  // Two bytes more than fit: the newest are lost, and the unread ones are not overwritten.
  const std::string bytes = pattern(UartDriver::kRingSlots + 1);
  caller.type(bytes);
  EXPECT_EQ(readAll(), bytes.substr(0, UartDriver::kRingSlots - 1));
  caller.type("after");
  EXPECT_EQ(readAll(), "after"); // the ring goes on as before
}

TEST_F(UartDriverTest, TheSlotAfterTheLastIsTheFirst) {
  installOnCom2();
  // Filling and emptying the ring leaves both indexes on the last slot, so 'A' goes there and 'B'
  // into slot 0.
  caller.type(pattern(UartDriver::kRingSlots - 1));
  readAll();
  EXPECT_EQ(driver.readIndex(), UartDriver::kRingSlots - 1);
  caller.type("AB");
  EXPECT_EQ(driver.readByte(), 'A');
  EXPECT_EQ(driver.readIndex(), 0);
  EXPECT_EQ(driver.writeIndex(), 1);
  EXPECT_EQ(driver.readByte(), 'B');
  EXPECT_EQ(driver.readIndex(), 1);
}

TEST_F(UartDriverTest, ARemovedDriverKeepsUnreadBytesAndTakesNoMore) {
  installOnCom2();
  caller.type("ab");
  driver.hasByte();
  driver.remove();
  caller.type("c");
  EXPECT_EQ(readAll(), "ab");
}

TEST_F(UartDriverTest, DtrAndRtsBitsChangeAlone) {
  installOnCom2();
  // OUT1 is on as well, so a setter that rebuilt the register instead of changing one bit would be
  // noticed.
  setReg(kCom2, kModemControl, kMcrDtr | kMcrRts | kMcrOut1 | kMcrOut2);
  struct Row {
    bool dtr;
    int16_t value;
    uint8_t control;
  };
  // Each row starts from the register the row before left, so a bit goes off and then on again.
  // The 2 shows that a value other than 1 also turns it on.
  const Row rows[] = {
      {true, 0, kMcrRts | kMcrOut1 | kMcrOut2},
      {true, 1, kMcrDtr | kMcrRts | kMcrOut1 | kMcrOut2},
      {false, 0, kMcrDtr | kMcrOut1 | kMcrOut2},
      {false, 2, kMcrDtr | kMcrRts | kMcrOut1 | kMcrOut2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << (row.dtr ? "DTR " : "RTS ") << row.value);
    if (row.dtr)
      driver.setDtrBit(row.value);
    else
      driver.setRtsBit(row.value);
    EXPECT_EQ(reg(kCom2, kModemControl), row.control);
    EXPECT_EQ(caller.dtr(), (row.control & kMcrDtr) != 0);
    EXPECT_EQ(caller.rts(), (row.control & kMcrRts) != 0);
  }
}

TEST_F(UartDriverTest, CarrierIsModemStatusBitSeven) {
  installOnCom2();
  EXPECT_EQ(driver.carrierPresent(), 1);
  caller.setCarrier(false);
  EXPECT_EQ(driver.carrierPresent(), 0);
}

TEST_F(UartDriverTest, SendBytesWritesEachByteToTheLine) {
  installOnCom2(0);
  caller.setCts(false);              // ignored without flow control
  caller.dropCarrierAfterPolls(100); // a wait for CTS would end here, and the test fail
  // The length is given because the text holds a zero byte, where a plain C string would end.
  driver.sendBytes(std::string("ATZ\r\0\xFF", 6));
  EXPECT_EQ(caller.sent(), std::string("ATZ\r\0\xFF", 6));
  EXPECT_EQ(caller.statusPolls(), 0);
}

TEST_F(UartDriverTest, SendBytesWaitsForCtsWithFlowOnOrSlow) {
  for (const int16_t flowMode : {1, 2}) {
    SCOPED_TRACE(flowMode);
    sim::SimSerial fresh;
    UartDriver uart{fresh.cpu, fresh.io};
    uart.install(2, kCom2, 3, flowMode);
    sim::CallerPeer& peer = fresh.com(2);
    peer.setCts(false);
    peer.raiseCtsAfterPolls(5);
    uart.sendBytes("ok");
    EXPECT_EQ(peer.sent(), "ok");
    EXPECT_EQ(peer.statusPolls(), 6); // five waiting for CTS, one for the second byte
  }
}

TEST_F(UartDriverTest, SendBytesGivesUpWhenTheCarrierDrops) {
  installOnCom2();
  caller.setCts(false);
  // CTS stays off throughout, so the lost carrier is the only way out of the wait; not even the
  // first byte is sent.
  caller.dropCarrierAfterPolls(3);
  driver.sendBytes("lost");
  EXPECT_EQ(caller.sent(), "");
  EXPECT_EQ(caller.statusPolls(), 3);
}

// Counts every access, so a test can tell that nothing touched the port.
class AccessCounter : public pc::IoDevice {
 public:
  uint8_t in(uint16_t) override {
    ++accesses;
    return 0;
  }
  void out(uint16_t, uint8_t) override { ++accesses; }
  int accesses = 0;
};

TEST_F(UartDriverTest, AnEmptySendTouchesNoRegister) {
  AccessCounter port;
  serial.io.attach(0x300, 8, port);
  driver.install(2, 0x300, 3, 1);
  // Install touches the port itself, so the count starts after it. Flow control is on, so a
  // needless look at CTS would count too.
  const int afterInstall = port.accesses;
  driver.sendBytes("");
  EXPECT_EQ(port.accesses, afterInstall);
}

TEST_F(UartDriverTest, ADestroyedDriverLeavesAHarmlessVector) {
  // Held by pointer so the driver can end, without a call of remove, while the machine lives on
  // and a byte still arrives.
  auto installed = std::make_unique<UartDriver>(serial.cpu, serial.io);
  installed->install(2, kCom2, 3, 0);
  installed.reset();
  caller.type("x");
  serial.io.in(0x80);
  EXPECT_EQ(serial.pic.inService(), 0);
}

} // namespace
