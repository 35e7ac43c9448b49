/*
 * Drives the emulated processor together with a real interrupt controller object and no serial
 * hardware: tests raise a request line by hand and see whether the hooked handler ran. A raised
 * request is not taken at once but at the next boundary, such as a port access or the enabling of
 * interrupts. Vectors are set and read through DOS calls, as a resident program would do it.
 */
#include <gtest/gtest.h>

#include <vector>

#include "pc/Cpu.h"
#include "pc/InterruptNumbers.h"
#include "pc/IoBus.h"
#include "pc/Pic8259.h"

namespace {

constexpr uint8_t kLine = 3;
constexpr uint8_t kVector = pc::Pic8259::kVectorBase + kLine;

class SerialCpu : public ::testing::Test {
 protected:
  SerialCpu() {
    io.attach(pc::Pic8259::kCommandPort, pc::Pic8259::kPortCount, pic);
    // Unmasks all lines, so a request is held back only where a test masks it or clears the
    // interrupt flag.
    io.out(pc::Pic8259::kMaskPort, 0x00);
  }

  // DOS returns the vector in ES:BX, whereas setting one takes it in DS:DX.
  pc::FarPointer getVector(uint8_t number) {
    pc::Registers regs;
    regs.setAh(pc::kDosGetVector);
    regs.setAl(number);
    cpu.softwareInterrupt(pc::kIntDos, regs);
    return {regs.es, regs.bx};
  }
  void setVector(uint8_t number, pc::FarPointer address) {
    pc::Registers regs;
    regs.setAh(pc::kDosSetVector);
    regs.setAl(number);
    regs.ds = address.segment;
    regs.dx = address.offset;
    cpu.softwareInterrupt(pc::kIntDos, regs);
  }
  // A handler that notes the flag it ran with and ends the interrupt.
  void hookCountingHandler() {
    setVector(kVector, cpu.registerHandler([this] {
      flagsSeen.push_back(cpu.interruptsEnabled());
      // Without this end of interrupt the line would stay in service and block its own later
      // requests.
      io.out(pc::Pic8259::kCommandPort, pc::Pic8259::kNonSpecificEoi);
    }));
  }

  pc::IoBus io;
  pc::Pic8259 pic;
  // Declared after io and pic because members are constructed in that order and the processor is
  // built from both.
  pc::Cpu cpu{io, pic};
  std::vector<bool> flagsSeen;
};

TEST_F(SerialCpu, VectorsStartAtTheBiosDefaultAndAreSetAndReadThroughDos) {
  EXPECT_EQ(getVector(kVector), pc::Cpu::kBiosDefaultHandler);
  setVector(kVector, {0x1234, 0x5678});
  EXPECT_EQ(getVector(kVector), (pc::FarPointer{0x1234, 0x5678}));
  EXPECT_EQ(cpu.vector(kVector), (pc::FarPointer{0x1234, 0x5678}));
  EXPECT_EQ(getVector(kVector + 1), pc::Cpu::kBiosDefaultHandler);
}

TEST_F(SerialCpu, InterruptIsTakenOnlyWhileTheFlagIsSet) {
  hookCountingHandler();
  cpu.disableInterrupts();
  pic.setRequest(kLine, true);
  // This access and the repeated disable are boundaries where the waiting request would be taken
  // if the flag were ignored.
  io.in(pc::Pic8259::kMaskPort);
  cpu.disableInterrupts();
  EXPECT_TRUE(flagsSeen.empty());
  cpu.enableInterrupts();
  EXPECT_EQ(flagsSeen, std::vector<bool>{false}); // the handler runs with IF cleared
  EXPECT_TRUE(cpu.interruptsEnabled());           // and IRET restores it
  EXPECT_EQ(pic.inService(), 0);
}

TEST_F(SerialCpu, ARequestRaisedWhileEnabledIsTakenAtTheNextBoundary) {
  hookCountingHandler();
  pic.setRequest(kLine, true);
  EXPECT_TRUE(flagsSeen.empty()); // no call into the PC yet
  // Nothing is attached at port 0x80 here, so the access serves purely as a boundary.
  io.in(0x80);
  EXPECT_EQ(flagsSeen.size(), 1u);
}

TEST_F(SerialCpu, AMaskedLineIsNotTaken) {
  hookCountingHandler();
  io.out(pc::Pic8259::kMaskPort, 1 << kLine);
  pic.setRequest(kLine, true);
  io.in(0x80);
  EXPECT_TRUE(flagsSeen.empty());
}

TEST_F(SerialCpu, AVectorWithoutAHandlerIsAcknowledgedHarmlessly) {
  pic.setRequest(kLine, true);
  io.in(0x80);
  EXPECT_EQ(pic.requests(), 0);
  EXPECT_EQ(pic.inService(), 0); // the line is free for the next interrupt
  hookCountingHandler();
  // The controller latches rising edges, so the line must drop before it can request again.
  pic.setRequest(kLine, false);
  pic.setRequest(kLine, true);
  io.in(0x80);
  EXPECT_EQ(flagsSeen.size(), 1u);
}

TEST_F(SerialCpu, AnUnregisteredHandlerIsNoLongerCalled) {
  const pc::FarPointer address = cpu.registerHandler([this] { flagsSeen.push_back(true); });
  setVector(kVector, address);
  // The vector still points at the removed handler's address. The request must nevertheless be
  // acknowledged and ended, or the line would stay blocked.
  cpu.unregisterHandler(address);
  pic.setRequest(kLine, true);
  io.in(0x80);
  EXPECT_TRUE(flagsSeen.empty());
  EXPECT_EQ(pic.inService(), 0);
}

TEST_F(SerialCpu, SoftwareInterruptsRunWithTheFlagClearedAndRestoreIt) {
  // Starts as true so that the false expected below can only come from the callback.
  bool flagInside = true;
  int slices = 0;
  cpu.setMultitasker([&] {
    flagInside = cpu.interruptsEnabled();
    ++slices;
  });
  pc::Registers regs;
  regs.ax = pc::kSystemGiveUpTimeSlice;
  cpu.softwareInterrupt(pc::kIntSystem, regs);
  EXPECT_EQ(slices, 1);
  EXPECT_FALSE(flagInside);
  EXPECT_TRUE(cpu.interruptsEnabled());
  regs.ax = 0x1001; // another INT 15h call: not the multitasker's
  cpu.softwareInterrupt(pc::kIntSystem, regs);
  EXPECT_EQ(slices, 1);
}

TEST_F(SerialCpu, Int14WithoutADriverLeavesTheRegistersAsTheyWere) {
  pc::Registers regs;
  regs.ax = 0x0400;
  regs.dx = 1;
  cpu.softwareInterrupt(pc::kIntSerial, regs);
  EXPECT_EQ(regs.ax, 0x0400);
  EXPECT_EQ(regs.ah(), 0x04);
  EXPECT_EQ(regs.al(), 0x00);
}

} // namespace
