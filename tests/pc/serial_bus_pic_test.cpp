#include <gtest/gtest.h>

#include <vector>

#include "pc/IoBus.h"
#include "pc/Pic8259.h"

namespace {

// Records accesses by offset and answers with a fixed value.
class RecordingDevice : public pc::IoDevice {
 public:
  uint8_t in(uint16_t offset) override {
    reads.push_back(offset);
    return 0x5A;
  }
  void out(uint16_t offset, uint8_t value) override { writes.push_back({offset, value}); }
  void service() override { ++services; }

  std::vector<uint16_t> reads;
  std::vector<std::pair<uint16_t, uint8_t>> writes;
  int services = 0;
};

TEST(SerialIoBus, UnclaimedPortsReadOpenBusAndIgnoreWrites) {
  pc::IoBus io;
  RecordingDevice device;
  io.attach(0x2F8, 8, device);
  EXPECT_EQ(io.in(0x2F7), 0xFF);
  EXPECT_EQ(io.in(0x300), 0xFF);
  io.out(0x300, 1);
  EXPECT_TRUE(device.reads.empty());
  EXPECT_TRUE(device.writes.empty());
}

TEST(SerialIoBus, DevicesSeeOffsetsWithinTheirRangeAndAreServicedAroundEachAccess) {
  pc::IoBus io;
  RecordingDevice device;
  io.attach(0x2F8, 8, device);
  EXPECT_EQ(io.in(0x2F8), 0x5A);
  io.out(0x2FF, 7);
  EXPECT_EQ(device.reads, std::vector<uint16_t>{0});
  ASSERT_EQ(device.writes.size(), 1u);
  EXPECT_EQ(device.writes[0], (std::pair<uint16_t, uint8_t>{7, 7}));
  EXPECT_EQ(device.services, 4);  // before and after each access
  EXPECT_EQ(io.in(0xFFFF), 0xFF); // the top of the port space is no device's
}

TEST(SerialIoBus, OverlappingClaimsAreRefused) {
  pc::IoBus io;
  RecordingDevice first, second;
  io.attach(0x3F8, 8, first);
  EXPECT_THROW(io.attach(0x3FF, 1, second), std::logic_error);
  EXPECT_NO_THROW(io.attach(0x400, 1, second));
}

class SerialPic : public ::testing::Test {
 protected:
  SerialPic() { io.attach(pc::Pic8259::kCommandPort, pc::Pic8259::kPortCount, pic); }
  pc::IoBus io;
  pc::Pic8259 pic;
};

TEST_F(SerialPic, MaskRegisterReadsBackAndHoldsMaskedRequests) {
  io.out(0x21, 0xF7);
  EXPECT_EQ(io.in(0x21), 0xF7);
  pic.setRequest(4, true);
  EXPECT_FALSE(pic.pendingVector()); // line 4 is masked
  io.out(0x21, 0xEF);
  EXPECT_EQ(pic.pendingVector(), 0x0C);
}

TEST_F(SerialPic, HighestPriorityFirstAndNothingBelowALineInService) {
  pic.setRequest(4, true);
  pic.setRequest(3, true);
  EXPECT_EQ(pic.acknowledge(), 0x0B);
  EXPECT_EQ(pic.inService(), 0x08);
  EXPECT_FALSE(pic.pendingVector()); // line 4 waits for line 3's end of interrupt
  io.out(0x20, pc::Pic8259::kNonSpecificEoi);
  EXPECT_EQ(pic.inService(), 0x00);
  EXPECT_EQ(pic.acknowledge(), 0x0C);
  pic.setRequest(1, true);
  EXPECT_EQ(pic.pendingVector(), 0x09); // a higher line nests into line 4's service
}

// A line in service does not interrupt itself before its end of interrupt, and a
// non-specific end of interrupt clears only the highest-priority line in service.
TEST_F(SerialPic, InServiceLinesEndOneAtATimeHighestFirst) {
  pic.setRequest(4, true);
  EXPECT_EQ(pic.acknowledge(), 0x0C);
  pic.setRequest(4, false);
  pic.setRequest(4, true); // a new request on the line being served
  EXPECT_FALSE(pic.pendingVector());
  pic.setRequest(1, true);
  EXPECT_EQ(pic.acknowledge(), 0x09); // nests
  EXPECT_EQ(pic.inService(), 0x12);
  io.out(0x20, pc::Pic8259::kNonSpecificEoi);
  EXPECT_EQ(pic.inService(), 0x10) << "only line 1 ended";
  EXPECT_FALSE(pic.pendingVector()) << "line 4 is still in service";
  io.out(0x20, pc::Pic8259::kNonSpecificEoi);
  EXPECT_EQ(pic.inService(), 0x00);
  EXPECT_EQ(pic.pendingVector(), 0x0C);
}

TEST_F(SerialPic, RequestsLatchOnTheRisingEdgeOnly) {
  pic.setRequest(3, true);
  EXPECT_EQ(pic.acknowledge(), 0x0B);
  io.out(0x20, pc::Pic8259::kNonSpecificEoi);
  pic.setRequest(3, true); // still high: no new edge
  EXPECT_FALSE(pic.pendingVector());
  pic.setRequest(3, false);
  pic.setRequest(3, true);
  EXPECT_EQ(pic.pendingVector(), 0x0B);
  pic.setRequest(3, false); // withdrawn before it was taken
  EXPECT_FALSE(pic.pendingVector());
}

TEST_F(SerialPic, CommandPortReadsIrrOrIsrAsOcw3Selects) {
  pic.setRequest(3, true);
  pic.setRequest(4, true);
  pic.acknowledge();
  EXPECT_EQ(io.in(0x20), 0x10);
  io.out(0x20, pc::Pic8259::kOcw3ReadIsr);
  EXPECT_EQ(io.in(0x20), 0x08);
  io.out(0x20, pc::Pic8259::kOcw3ReadIrr);
  EXPECT_EQ(io.in(0x20), 0x10);
}

} // namespace
