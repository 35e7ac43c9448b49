#include <gtest/gtest.h>

#include "pc/IoBus.h"
#include "pc/Pic8259.h"
#include "pc/Uart8250.h"
#include "sim/CallerPeer.h"
#include "sim/SimTicker.h"

namespace {

using namespace pc::uart;

constexpr uint16_t kBase = 0x3F8;
constexpr uint8_t kIrq = 4;
constexpr uint8_t kIrqBit = 1 << kIrq;

// One UART on COM1's address with its controller, and no processor: requests stay
// visible in the controller's IRR.
class SerialUart : public ::testing::Test {
 protected:
  SerialUart() {
    io.attach(pc::Pic8259::kCommandPort, pc::Pic8259::kPortCount, pic);
    io.attach(kBase, pc::Uart8250::kPortCount, uart);
  }
  uint8_t in(uint16_t offset) { return io.in(kBase + offset); }
  void out(uint16_t offset, uint8_t value) { io.out(kBase + offset, value); }
  bool requesting() const { return pic.requests() & kIrqBit; }

  sim::CallerPeer peer;
  sim::SimTicker ticker;
  pc::IoBus io;
  pc::Pic8259 pic;
  pc::Uart8250 uart{peer, pic, kIrq, ticker};
};

TEST_F(SerialUart, DivisorLatchBitSwitchesOffsetsZeroAndOneToTheDivisor) {
  out(kInterruptEnable, kIerReceivedData);
  out(kLineControl, kLcrDivisorLatch | 0x03);
  out(kData, 0x0C);
  out(kInterruptEnable, 0x00);
  EXPECT_EQ(uart.divisor(), 0x000C);
  EXPECT_EQ(in(kData), 0x0C);
  EXPECT_TRUE(peer.sent().empty()); // the divisor write sent nothing
  out(kLineControl, 0x03);
  EXPECT_EQ(in(kInterruptEnable), kIerReceivedData);
  EXPECT_EQ(in(kLineControl), 0x03);
  out(kData, 'A');
  EXPECT_EQ(peer.sent(), "A");
}

TEST_F(SerialUart, ReceivedByteSetsDataReadyAndIsReadOnce) {
  peer.type("hi");
  EXPECT_EQ(in(kLineStatus)&kLsrDataReady, kLsrDataReady);
  EXPECT_EQ(in(kData), 'h');
  EXPECT_EQ(in(kData), 'i'); // the next byte came in at the read's boundary
  EXPECT_EQ(in(kLineStatus)&kLsrDataReady, 0);
  EXPECT_EQ(in(kLineStatus) & (kLsrThrEmpty | kLsrTransmitterEmpty),
            kLsrThrEmpty | kLsrTransmitterEmpty);
}

TEST_F(SerialUart, ReceiveRequestNeedsBothIerBitZeroAndOut2) {
  struct Row {
    uint8_t ier;
    uint8_t mcr;
    bool request;
  };
  const Row rows[] = {
      {0, 0, false},
      {kIerReceivedData, 0, false},
      {kIerReceivedData, kMcrOut1 | kMcrDtr | kMcrRts, false},
      {0, kMcrOut2, false},
      {kIerReceivedData, kMcrOut2, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "ier " << int(row.ier) << " mcr " << int(row.mcr));
    out(kInterruptEnable, 0);
    out(kModemControl, 0);
    pic.setRequest(kIrq, false);
    peer.type("x");
    in(kLineStatus); // a boundary: the byte is taken
    out(kInterruptEnable, row.ier);
    out(kModemControl, row.mcr);
    EXPECT_EQ(requesting(), row.request);
    EXPECT_EQ(in(kInterruptId), row.ier ? kIirReceivedData : kIirNone);
    in(kData);
    EXPECT_FALSE(requesting()); // reading the byte withdraws the request
  }
}

TEST_F(SerialUart, ThrEmptyInterruptIsClearedByReadingIir) {
  out(kModemControl, kMcrOut2);
  out(kInterruptEnable, kIerThrEmpty);
  EXPECT_TRUE(requesting());
  EXPECT_EQ(in(kInterruptId), kIirThrEmpty);
  EXPECT_FALSE(requesting());
  EXPECT_EQ(in(kInterruptId), kIirNone);
  out(kData, 'z'); // the holding register empties again at once
  EXPECT_TRUE(requesting());
}

TEST_F(SerialUart, ModemStatusCopiesTheLineAndReportsChanges) {
  EXPECT_EQ(in(kModemStatus)&kMsrLines, pc::kLineDcd | pc::kLineDsr | pc::kLineCts);
  EXPECT_EQ(in(kModemStatus)&kMsrDeltas, 0);
  peer.setCarrier(false);
  peer.setCts(false);
  EXPECT_EQ(in(kModemStatus), pc::kLineDsr | kMsrDeltaDcd | kMsrDeltaCts);
  EXPECT_EQ(in(kModemStatus), pc::kLineDsr);
  peer.setRing(true);
  in(kModemStatus);
  peer.setRing(false);
  EXPECT_EQ(in(kModemStatus)&kMsrTrailingRi, kMsrTrailingRi);
}

TEST_F(SerialUart, ModemStatusInterruptWhenEnabled) {
  out(kModemControl, kMcrOut2);
  out(kInterruptEnable, kIerModemStatus);
  in(kModemStatus);
  EXPECT_FALSE(requesting());
  peer.setCarrier(false);
  in(kLineStatus); // any boundary sees the change
  EXPECT_TRUE(requesting());
  EXPECT_EQ(in(kInterruptId), kIirModemStatus);
  in(kModemStatus);
  EXPECT_FALSE(requesting());
}

TEST_F(SerialUart, ModemControlDrivesDtrAndRtsOfTheLine) {
  out(kModemControl, kMcrDtr | kMcrRts | kMcrOut2);
  EXPECT_TRUE(peer.dtr());
  EXPECT_TRUE(peer.rts());
  EXPECT_EQ(in(kModemControl), kMcrDtr | kMcrRts | kMcrOut2);
  out(kModemControl, kMcrRts | kMcrOut2);
  EXPECT_FALSE(peer.dtr());
  EXPECT_TRUE(peer.rts());
  EXPECT_EQ(peer.hangUps(), 1);
}

TEST_F(SerialUart, SendsWaitInTheLineForTheBackEndsFlushPoint) {
  // A polled send loop: line status, modem status, write, per byte; then the door polls on.
  for (const char c : std::string("abc")) {
    in(kLineStatus);
    in(kModemStatus);
    out(kData, static_cast<uint8_t>(c));
  }
  for (int poll = 0; poll < 100; ++poll)
    in(kLineStatus);
  EXPECT_EQ(peer.sent(), "abc");
  EXPECT_EQ(peer.flushCount(), 0) << "no port access is a flush point";
  EXPECT_EQ(peer.unflushedBytes(), 3u);
}

TEST_F(SerialUart, HangUpFlushesWhatWasSentBeforeIt) {
  out(kModemControl, kMcrDtr | kMcrRts);
  out(kData, 'x');
  out(kModemControl, kMcrRts);
  EXPECT_EQ(peer.unflushedBytes(), 0u);
}

TEST_F(SerialUart, PacedLineDeliversOneByteperCharacterTime) {
  peer.setCharactersPerSecond(1000); // 1000 microseconds a character
  ticker.set(50'000);
  peer.type("abc");
  EXPECT_EQ(in(kData), 'a'); // after a quiet line: at once
  EXPECT_EQ(in(kLineStatus)&kLsrDataReady, 0);
  ticker.advance(999);
  EXPECT_EQ(in(kLineStatus)&kLsrDataReady, 0);
  ticker.advance(1);
  EXPECT_EQ(in(kData), 'b');
  ticker.advance(1500); // late polling keeps the schedule, not the poll's time
  EXPECT_EQ(in(kData), 'c');
  ticker.advance(500);
  peer.type("d");
  EXPECT_EQ(in(kLineStatus)&kLsrDataReady, kLsrDataReady);
}

TEST_F(SerialUart, AByteWaitsInTheLineWhileTheBufferIsFull) {
  peer.type("12");
  in(kLineStatus);
  in(kLineStatus);
  EXPECT_EQ(peer.bytesUnread(), 1u);
  EXPECT_EQ(in(kLineStatus)&kLsrOverrun, 0);
  EXPECT_EQ(in(kData), '1');
  EXPECT_EQ(in(kData), '2');
}

TEST_F(SerialUart, OnlyAChangeOfOutputDrivesTheSharedLine) {
  // A second UART on the same line, OUT2 off, must not cancel the first one's request.
  sim::CallerPeer otherPeer;
  pc::Uart8250 other{otherPeer, pic, kIrq, ticker};
  io.attach(0x3E8, pc::Uart8250::kPortCount, other);
  out(kModemControl, kMcrOut2);
  out(kInterruptEnable, kIerReceivedData);
  peer.type("x");
  io.in(0x3E8 + kLineStatus);
  EXPECT_TRUE(requesting());
}

// A line whose far side waits: one byte per pass of the door's loop, and a byte taken
// during a pass is in hand at its end (its interrupt may have reached the ring after the
// door looked there), so the machine does not wait over it.
TEST_F(SerialUart, AHeldBackLineHandsOverOneBytePerPassAndItIsInHandAtThePassEnd) {
  peer.setHoldsBack(true);
  peer.type("ab");
  EXPECT_EQ(in(kData), 'a');
  EXPECT_EQ(in(kLineStatus)&kLsrDataReady, 0) << "b waits for the next pass";
  uart.loopPassed();
  EXPECT_TRUE(uart.receiveInHand()) << "a was taken during the pass";
  EXPECT_EQ(in(kData), 'b');
  uart.loopPassed();
  EXPECT_TRUE(uart.receiveInHand()) << "b was taken during the pass";
  uart.loopPassed();
  EXPECT_FALSE(uart.receiveInHand());
}

TEST_F(SerialUart, APacedByteHeldByItsCharacterTimeIsNotInHandButDue) {
  peer.setCharactersPerSecond(1000);
  ticker.set(50'000);
  peer.type("ab");
  EXPECT_EQ(in(kData), 'a');
  uart.loopPassed();
  uart.loopPassed();
  EXPECT_FALSE(uart.receiveInHand());
  EXPECT_EQ(uart.nextReceiveMicroseconds(), std::optional<uint64_t>(51'000));
  ticker.advance(1000);
  EXPECT_TRUE(uart.receiveInHand());
}

} // namespace
