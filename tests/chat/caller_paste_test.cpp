#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "comm/UartDriver.h"
#include "fixture/BbsDescription.h"
#include "fixture/BbsWriter.h"
#include "support/SimDoor.h"

namespace door {
namespace {

constexpr uint32_t kLineCharactersPerSecond = 960; // 9600 bps, 8N1, as the host left it
constexpr uint64_t kPassMicroseconds = 500;        // one pass of the chat loop
constexpr uint64_t kStallMicroseconds = 1'000'000; // the operator's machine busy for a second
constexpr size_t kPasteBytes = 64 * 1024;

// Words and line ends, none of them a pane's clear key or a backspace.
std::string pastedText() {
  static constexpr std::string_view kWords[] = {"the ", "quick ", "brown ", "fox ", "jumps\r"};
  std::string text;
  for (size_t i = 0; text.size() < kPasteBytes; ++i)
    text += kWords[i % 5];
  text.resize(kPasteBytes);
  return text;
}

// The caller pastes 64 KiB at the full speed of the line while the chat runs; the loop
// takes a fixed time per pass and stalls once for a second (the line holds its bytes
// meanwhile, as the UART takes one per character time). Every byte the UART takes reaches
// the ring (one that finds it full would be dropped) and leaves it through the chat loop,
// so counting what the loop read tells whether anything was lost.
TEST(CallerPaste, NothingIsLostAndTheLoopKeepsUp) {
  support::SimDoor sim("1");
  fixture::writeBbs(fixture::parseDescription("channel 1 port=1 flow=on\n"
                                              "node 1 speed=9600 user=1\nuser 1 page=0\n"),
                    sim.machine.drive.path());
  sim.machine.drive.writeFile("GM_DT10.cfg", support::kPlainChatConfig);
  sim::CallerPeer& caller = sim.machine.serial.com(1);
  sim::SimTicker& ticker = sim.machine.serial.ticker;
  caller.setCharactersPerSecond(kLineCharactersPerSecond);
  caller.type(pastedText());

  size_t bytesRead = 0;
  size_t mostUnread = 0;
  uint16_t lastReadIndex = 0;
  uint64_t passes = 0;
  sim.machine.keyboard.whenEmpty = [&] {
    const UartDriver& uart = *sim.door.comm.uart;
    // A pass reads at most one byte, so the index moves by 0 or 1 between two looks.
    if (uart.readIndex() != lastReadIndex) {
      ++bytesRead;
      lastReadIndex = uart.readIndex();
    }
    const size_t unread =
        (uart.writeIndex() + UartDriver::kRingSlots - uart.readIndex()) % UartDriver::kRingSlots;
    mostUnread = std::max(mostUnread, unread);
    if (caller.bytesUnread() == 0 && unread == 0) {
      sim.machine.keyboard.pushKey("\x1b");
      return;
    }
    ticker.advance(++passes == 20'000 ? kStallMicroseconds : kPassMicroseconds);
  };

  EXPECT_EQ(sim.run(), 0);
  EXPECT_EQ(bytesRead, kPasteBytes) << "every pasted byte reached the chat";
  EXPECT_LT(mostUnread, UartDriver::kRingSlots - 1) << "the ring was never full";
  EXPECT_LT(ticker.nowMicroseconds(),
            (kPasteBytes * 1'000'000 / kLineCharactersPerSecond) + 2 * kStallMicroseconds)
      << "the chat took the bytes as fast as the line brought them";
}

// A line with no speed of its own that has the whole paste at once, as a socket does: the
// UART could take a byte at every boundary, far faster than the loop drains the ring. A
// line whose far side can be held back hands over a byte per pass of the loop and loses
// nothing; one that cannot overruns the ring, and the ring drops what finds it full.
TEST(CallerPaste, AHeldBackLineLosesNothingWhenThePasteOutrunsTheLoop) {
  for (const bool holdsBack : {true, false}) {
    SCOPED_TRACE(holdsBack ? "held back" : "not held back");
    support::SimDoor sim("1");
    fixture::writeBbs(fixture::parseDescription("channel 1 port=1 flow=on\n"
                                                "node 1 speed=9600 user=1\nuser 1 page=0\n"),
                      sim.machine.drive.path());
    sim.machine.drive.writeFile("GM_DT10.cfg", support::kPlainChatConfig);
    sim::CallerPeer& caller = sim.machine.serial.com(1);
    caller.setHoldsBack(holdsBack);
    caller.type(pastedText());

    size_t bytesRead = 0;
    uint16_t lastReadIndex = 0;
    sim.machine.keyboard.whenEmpty = [&] {
      const UartDriver& uart = *sim.door.comm.uart;
      if (uart.readIndex() != lastReadIndex) {
        ++bytesRead;
        lastReadIndex = uart.readIndex();
      }
      if (caller.bytesUnread() == 0 && uart.readIndex() == uart.writeIndex())
        sim.machine.keyboard.pushKey("\x1b");
    };

    EXPECT_EQ(sim.run(), 0);
    if (holdsBack)
      EXPECT_EQ(bytesRead, kPasteBytes) << "every pasted byte reached the chat";
    else
      EXPECT_LT(bytesRead, kPasteBytes) << "the ring overran: the test sees a loss";
  }
}

} // namespace
} // namespace door
