// A stop signal hangs the caller up as a lost carrier would: what the door sent still
// reaches the caller, then the connection closes, the carrier is gone and nothing more is
// taken from the line; also on a serial line whose far side keeps its carrier up (a
// null-modem cable), where the door drops DTR and sees no line at all from then on.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>

#include "linux/layer/HangUpOnSignalLine.h"
#include "linux/line/StreamLine.h"
#include "linux/os/Signals.h"
#include "pc/ComPorts.h"
#include "support/LinePeer.h"

namespace {

TEST(HangUpOnSignal, TheCallerGetsTheLastWordsThenTheLineCloses) {
  int ends[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
  const int caller = ends[1];
  lnx::installSignalHandlers();
  lnx::HangUpOnSignalLine line(
      std::make_unique<lnx::StreamLine>(ends[0], ends[0], lnx::ByteStream::Ownership::Owned, 0));
  EXPECT_NE(line.modemStatus() & pc::kLineDcd, 0);
  linetest::writeAll(caller, "typed");
  ASSERT_TRUE(linetest::readable(ends[0]));
  linetest::look(line);
  line.send("bye");
  raise(SIGTERM);
  EXPECT_EQ(line.modemStatus() & pc::kLineDcd, 0) << "the carrier drops";
  EXPECT_EQ(line.receive(), std::nullopt) << "nothing more is taken";
  EXPECT_EQ(linetest::readBytes(caller, 3), "bye");
  char byte = 0;
  ASSERT_TRUE(linetest::readable(caller)) << "the connection closes";
  EXPECT_EQ(read(caller, &byte, 1), 0);
  close(caller);
  lnx::clearPendingSignal();
  lnx::drainSignalDescriptor();
  lnx::removeSignalHandlers();
}

// A serial line on a null-modem cable: the far side's DTR is our carrier, and stays up.
struct NullModemLine : lnx::LinuxLine {
  std::optional<uint8_t> receive() override { return std::nullopt; }
  bool hasReceived() const override { return false; }
  void send(std::string_view) override {}
  void flush() override {}
  uint8_t modemStatus() override { return pc::kLineCts | pc::kLineDsr | pc::kLineDcd; }
  void setModemControl(uint8_t lines) override { *control = lines; }
  void watch(lnx::PollSet&) override {}
  void ready(const lnx::PollSet&) override {}
  uint8_t* control;
};

TEST(HangUpOnSignal, ACarrierTheFarSideKeepsUpIsGoneToo) {
  uint8_t control = pc::kLineDtr | pc::kLineRts;
  auto inner = std::make_unique<NullModemLine>();
  inner->control = &control;
  lnx::installSignalHandlers();
  lnx::HangUpOnSignalLine line(std::move(inner));
  raise(SIGHUP);
  EXPECT_EQ(line.modemStatus(), 0) << "no carrier, no modem lines";
  EXPECT_EQ(control & pc::kLineDtr, 0) << "DTR dropped";
  lnx::clearPendingSignal();
  lnx::drainSignalDescriptor();
  lnx::removeSignalHandlers();
}

} // namespace
