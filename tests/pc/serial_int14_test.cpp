/*
 * Tests the two INT 14h serial drivers, FOSSIL and extended, by issuing software interrupts and
 * watching the simulated callers at the far end of the lines. Function and argument travel in AH
 * and AL, the port index in DX, and results come back in the same registers. The last test builds
 * a board directly, with one port behind a UART and one behind the extended driver, to follow a
 * caller's byte through each place where it can wait.
 */
#include <gtest/gtest.h>

#include "pc/ComPorts.h"
#include "pc/ExtInt14Functions.h"
#include "pc/FossilFunctions.h"
#include "pc/InterruptNumbers.h"
#include "pc/SerialBoard.h"
#include "pc/Uart8250Registers.h"
#include "sim/SimSerial.h"

namespace {

using namespace pc::fossil;
using namespace pc::ext14;

// The registers are local and start afresh for each call, so no result leaks into the next one.
// Calls that need BX, CX or a buffer fill in their own registers instead.
pc::Registers callOn(sim::SimSerial& serial, uint8_t function, uint16_t portIndex, uint8_t al = 0) {
  pc::Registers regs;
  regs.setAh(function);
  regs.setAl(al);
  regs.dx = portIndex;
  serial.cpu.softwareInterrupt(pc::kIntSerial, regs);
  return regs;
}

class SerialFossil : public ::testing::Test {
 protected:
  pc::Registers call(uint8_t function, uint16_t portIndex, uint8_t al = 0) {
    return callOn(serial, function, portIndex, al);
  }
  sim::SimSerial serial{pc::Int14Driver::Fossil};
};

TEST_F(SerialFossil, InitialiseAnswersTheSignatureForItsPorts) {
  EXPECT_EQ(call(kFossilInit, 1).ax, kFossilSignature);
  EXPECT_TRUE(serial.fossil().active(1));
  EXPECT_NE(call(kFossilInit, 7).ax, kFossilSignature);
  call(kFossilRelease, 1);
  EXPECT_FALSE(serial.fossil().active(1));
}

TEST_F(SerialFossil, NoDriverInstalledGivesNoSignature) {
  // A machine built without naming a driver has none, so the signature is how a program can tell
  // whether one is present.
  sim::SimSerial bare;
  EXPECT_NE(callOn(bare, kFossilInit, 1).ax, kFossilSignature);
}

TEST_F(SerialFossil, LookAheadAndReceiveThroughThePortsUart) {
  call(kFossilInit, 1);
  EXPECT_EQ(call(kFossilLookAhead, 1).ax, kFossilNoByte);
  // FOSSIL indexes count from 0, so index 1 is COM2. The explicit length keeps the NUL as a second
  // byte to receive.
  serial.com(2).type(std::string("a\0", 2));
  EXPECT_EQ(call(kFossilLookAhead, 1).ax, 'a');
  EXPECT_EQ(call(kFossilLookAhead, 1).ax, 'a'); // look-ahead leaves the byte
  EXPECT_EQ(call(kFossilReceive, 1).al(), 'a');
  // AX holds the byte itself, so a NUL gives 0 and must stay distinct from the value for an empty
  // line.
  EXPECT_EQ(call(kFossilLookAhead, 1).ax, 0x0000); // a NUL is a byte, not "none"
  EXPECT_EQ(call(kFossilReceive, 1).ax, 0x0000);
  EXPECT_EQ(call(kFossilLookAhead, 1).ax, kFossilNoByte);
  EXPECT_TRUE(serial.com(1).sent().empty());
}

TEST_F(SerialFossil, SendsThroughTheUartRegistersReachTheSameLine) {
  call(kFossilInit, 0);
  // One byte goes directly to COM1's data register and the next through the driver. Both must
  // arrive on the same line in the order they were sent.
  serial.io.out(0x3F8 + pc::uart::kData, 'Q');
  EXPECT_EQ(call(kFossilTransmit, 0, 'R').ah() & kFossilStatusRoom, kFossilStatusRoom);
  EXPECT_EQ(serial.com(1).sent(), "QR");
}

TEST_F(SerialFossil, FlowControlIsRecordedPerPort) {
  for (const uint8_t al : {0, 2, 4}) {
    call(kFossilFlowControl, 3, al);
    EXPECT_EQ(serial.fossil().flowControl(3), al);
  }
}

TEST_F(SerialFossil, StatusShowsDataAndCarrier) {
  // No initialise call comes first: status is expected to work on a port that has not been
  // activated.
  serial.com(1).type("x");
  pc::Registers regs = call(kFossilStatus, 0);
  EXPECT_EQ(regs.ah() & kFossilStatusDataReady, kFossilStatusDataReady);
  EXPECT_EQ(regs.al() & kFossilStatusCarrier, kFossilStatusCarrier);
  serial.com(1).setCarrier(false);
  EXPECT_EQ(call(kFossilStatus, 0).al() & kFossilStatusCarrier, 0);
}

TEST_F(SerialFossil, UnservedPortIndexesAnswerHarmlessly) {
  // 0xFFFF is -1 in 16 bits. Such an index must give the empty answer and not reach a port table.
  EXPECT_EQ(call(kFossilLookAhead, 0xFFFF).ax, kFossilNoByte);
  EXPECT_EQ(call(kFossilStatus, 0xFFFF).ax, 0);
  EXPECT_EQ(call(kFossilReceive, 0xFFFF).al(), 0);
}

TEST_F(SerialFossil, PacedLineFeedsFossilOneByteACharacterTime) {
  // At 100 characters a second each takes 10,000 microseconds. The first byte arrives at once
  // because the line was quiet, and the second is due at 1,010,000, so it is absent until the
  // clock advances.
  serial.com(1).setCharactersPerSecond(100);
  serial.ticker.set(1'000'000);
  serial.com(1).type("ab");
  EXPECT_EQ(call(kFossilReceive, 0).al(), 'a');
  EXPECT_EQ(call(kFossilLookAhead, 0).ax, kFossilNoByte);
  serial.ticker.advance(10'000);
  EXPECT_EQ(call(kFossilReceive, 0).al(), 'b');
}

class SerialExtInt14 : public ::testing::Test {
 protected:
  pc::Registers call(uint8_t function, uint16_t portIndex) {
    return callOn(serial, function, portIndex);
  }
  sim::SimSerial serial{pc::Int14Driver::Extended};
  // Extended port 9 is the one the calls below reach with index 1. The reference is declared after
  // serial because it is obtained from it.
  sim::CallerPeer& port9 = serial.extendedPort(9);
};

TEST_F(SerialExtInt14, InitialiseTakesTheFlowSetting) {
  pc::Registers regs;
  regs.setAh(kExtInit);
  regs.bx = 20;
  regs.dx = 1;
  serial.cpu.softwareInterrupt(pc::kIntSerial, regs);
  EXPECT_EQ(serial.extended().flowSetting(1), 20);
  // Besides storing the flow setting from BX, initialising raises DTR on the line.
  EXPECT_TRUE(port9.dtr());
}

TEST_F(SerialExtInt14, StatusAndReceive) {
  EXPECT_EQ(call(kExtStatus, 1).ah() & kExtStatusDataReady, 0);
  EXPECT_EQ(call(kExtStatus, 1).al() & kExtStatusCarrier, kExtStatusCarrier);
  port9.type("hi");
  EXPECT_EQ(call(kExtStatus, 1).ah() & kExtStatusDataReady, kExtStatusDataReady);
  EXPECT_EQ(call(kExtReceive, 1).al(), 'h');
  EXPECT_EQ(call(kExtReceive, 1).al(), 'i');
  EXPECT_EQ(call(kExtStatus, 1).ah() & kExtStatusDataReady, 0);
  port9.setCarrier(false);
  EXPECT_EQ(call(kExtStatus, 1).al() & kExtStatusCarrier, 0);
  EXPECT_TRUE(serial.extendedPort(10).sent().empty());
}

TEST_F(SerialExtInt14, OutputRoomIsASettableUnsignedCount) {
  EXPECT_EQ(call(kExtOutputRoom, 1).ax, pc::ExtInt14Service::kDefaultOutputRoom);
  serial.extended().setOutputRoom(1, 0xFFFF);
  EXPECT_EQ(call(kExtOutputRoom, 1).ax, 0xFFFF);
  serial.extended().setOutputRoom(1, 0);
  EXPECT_EQ(call(kExtOutputRoom, 1).ax, 0);
}

TEST_F(SerialExtInt14, BlockWriteQueuesTheCountedBytes) {
  pc::Registers regs;
  regs.setAh(kExtBlockWrite);
  regs.dx = 1;
  regs.buffer = "hello world";
  // CX decides how much is sent, not the length of the buffer: 5 of the 11 bytes go out, and AX
  // reports that 5.
  regs.cx = 5;
  serial.cpu.softwareInterrupt(pc::kIntSerial, regs);
  EXPECT_EQ(port9.sent(), "hello");
  EXPECT_EQ(port9.unflushedBytes(), 5u); // for the back-end's flush point
  EXPECT_EQ(regs.ax, 5);
  regs.cx = 0;
  serial.cpu.softwareInterrupt(pc::kIntSerial, regs);
  EXPECT_EQ(port9.sent(), "hello");
}

TEST_F(SerialExtInt14, DtrIsLoweredAndRaised) {
  pc::Registers write;
  write.setAh(kExtBlockWrite);
  write.dx = 1;
  write.buffer = "bye";
  write.cx = 3;
  serial.cpu.softwareInterrupt(pc::kIntSerial, write);
  // The three bytes are still unflushed here. Lowering DTR hangs up, so it has to flush them first
  // or the caller would lose the farewell.
  call(kExtLowerDtr, 1);
  EXPECT_EQ(port9.unflushedBytes(), 0u) << "what was written leaves before the hang-up";
  EXPECT_FALSE(port9.dtr());
  EXPECT_EQ(port9.hangUps(), 1);
  call(kExtRaiseDtr, 1);
  EXPECT_TRUE(port9.dtr());
  EXPECT_TRUE(port9.rts());
}

TEST_F(SerialExtInt14, UnservedPortIndexesAnswerHarmlessly) {
  // As signed 16-bit values the first and last are -8 and -6. Together with 0 they cover indexes
  // below the first served port, which must read as no data, no carrier and no room.
  for (const uint16_t index : {0xFFF8, 0x0000, 0xFFFA}) {
    SCOPED_TRACE(index);
    EXPECT_EQ(call(kExtStatus, index).ax, 0);
    EXPECT_EQ(call(kExtOutputRoom, index).ax, 0);
    EXPECT_EQ(call(kExtReceive, index).al(), 0);
  }
}

// The Linux keyboard idles only when no caller byte is in hand anywhere on the board.
TEST(SerialBoard, InputWaitingSeesTheUartsTheDriversAndTheLines) {
  sim::SimTicker ticker;
  sim::CallerPeer com1;
  sim::CallerPeer port9;
  // Port 9 is given neither a port address nor an interrupt line, so its bytes are fetched through
  // INT 14h, while COM1 is read through its registers.
  pc::SerialBoard board(ticker, {{1, 0x3F8, 4, com1}, {9, 0, 0, port9}}, pc::Int14Driver::Extended);
  EXPECT_FALSE(board.inputWaiting());
  com1.type("a");
  board.io.in(0x3F8 + pc::uart::kLineStatus); // the UART takes the byte at this boundary
  EXPECT_TRUE(board.inputWaiting()) << "in the UART's receive buffer";
  EXPECT_EQ(board.io.in(0x3F8 + pc::uart::kData), 'a');
  EXPECT_FALSE(board.inputWaiting());
  port9.type("b");
  pc::Registers status;
  status.setAh(kExtStatus);
  // Converts the port number to the index the driver expects in DX.
  status.dx = pc::extendedPortIndex(9);
  // Asking for status moves the byte from the line into the driver. Looking at the lines alone
  // would then miss it and let the machine idle with input pending.
  board.cpu.softwareInterrupt(pc::kIntSerial, status);
  EXPECT_TRUE(board.inputWaiting()) << "in the extended driver's look-ahead";
  pc::Registers receive;
  receive.setAh(kExtReceive);
  receive.dx = pc::extendedPortIndex(9);
  board.cpu.softwareInterrupt(pc::kIntSerial, receive);
  EXPECT_EQ(receive.al(), 'b');
  // Receive empties the look-ahead, and with nothing left in the UART or on either line the board
  // may report no input.
  EXPECT_FALSE(board.inputWaiting());
}

} // namespace
