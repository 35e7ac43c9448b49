/*
 * Checks the door's port operations over three access methods: its built-in UART driver, a FOSSIL
 * driver and an extended INT 14h driver. Some tests record the INT 14h calls and compare
 * registers, others look at the emulated hardware and at what the caller's peer sent and received.
 * The last two run a whole door whose port cannot be opened and check that nothing stays hooked.
 * Wherever a test works the port directly, openPort comes first, since it settles the port kind
 * that the later operations go by.
 */
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "comm/Port.h"
#include "comm/UartDriver.h"
#include "pc/DosError.h"
#include "pc/ProgramEnd.h"
#include "pc/Uart8250Registers.h"
#include "support/LineDoor.h"
#include "support/RecordingInt14.h"
#include "support/SimDoor.h"

namespace door {
namespace {

using support::Int14Call;
using support::LineDoor;
using namespace pc::uart;

constexpr uint16_t kCom1 = 0x3F8;
// IRQ 4 arrives at vector 0x0C because the first interrupt controller's lines start at vector 8.
constexpr uint8_t kCom1Vector = 0x0C;

// Comparing all 256 vectors also catches a hook left on a vector that the test did not think of.
std::array<pc::FarPointer, 256> vectorTable(const pc::Cpu& cpu) {
  std::array<pc::FarPointer, 256> table;
  // The counter is an int because a uint8_t would wrap from 255 to 0 and never end the loop.
  for (int number = 0; number < 256; ++number)
    table[number] = cpu.vector(static_cast<uint8_t>(number));
  return table;
}

// Int14Driver::None gets the FOSSIL service too, so a recorder can be attached even where the door
// has no driver and must make no call.
pc::Int14Service& driverOf(sim::SimMachine& machine, pc::Int14Driver driver) {
  if (driver == pc::Int14Driver::Extended)
    return machine.serial.extended();
  return machine.serial.fossil();
}

// One port operation, by name, as the rest of the door calls it.
void perform(Door& door, const std::string& op) {
  // Return values are dropped, since the script test looks only at the calls made. An unknown name
  // fails the test, so a misspelled step cannot pass as one that makes no calls.
  if (op == "open")
    openPort(door);
  else if (op == "waiting")
    byteWaiting(door);
  else if (op == "read")
    readPortByte(door);
  else if (op == "send hi")
    sendToPort(door, "hi");
  else if (op == "send nothing")
    sendToPort(door, "");
  else if (op == "carrier")
    checkCarrier(door);
  else if (op == "dtr 0")
    setDtr(door, 0);
  else if (op == "dtr 1")
    setDtr(door, 1);
  else if (op == "release")
    releasePort(door);
  else
    FAIL() << "no operation " << op;
}

// DX is the port number less one: port 1 gives 0, and the local console's port 0 gives 0xFFFF.
Int14Call fossil(uint8_t ah, uint16_t dx, uint8_t al = 0) { return {ah, al, 0, 0, dx, ""}; }
// DX is the port number less eight: port 9 gives 1, port 2 gives 0xFFFA (-6) and the local
// console's port 0 gives 0xFFF8 (-8). AL stays 0, as these calls carry their values in BX and CX.
Int14Call ext(uint8_t ah, uint16_t dx, uint16_t bx = 0, uint16_t cx = 0, std::string bytes = "") {
  return {ah, 0, bx, cx, dx, bytes};
}

// The INT 14h calls each operation makes, per access method, port and channel.
TEST(PortInterface, Int14RegistersOfEveryOperation) {
  struct Step {
    std::string op;
    std::vector<Int14Call> calls;
  };
  struct Script {
    const char* name;
    PortKind kind;
    pc::Int14Driver driver;
    const char* bbs;
    int16_t channel;
    // Differs from kind only where opening switches the method, as for port 9 under FOSSIL.
    PortKind kindAfterOpen;
    std::vector<Step> steps;
  };
  const std::vector<Script> scripts = {
      {"FOSSIL on port 1",
       PortKind::Fossil,
       pc::Int14Driver::Fossil,
       "channel 1 port=1 flow=on",
       1,
       PortKind::Fossil,
       {{"open", {fossil(0x04, 0), fossil(0x0F, 0, 2)}},
        {"waiting", {fossil(0x0C, 0)}},
        {"read", {fossil(0x02, 0)}},
        {"send hi", {}}, // on the UART's registers
        {"carrier", {}},
        {"dtr 1", {}},
        {"release", {fossil(0x05, 0)}}}},
      {"FOSSIL polled on the local console",
       PortKind::Fossil,
       pc::Int14Driver::Fossil,
       "",
       0,
       PortKind::Fossil,
       {{"open", {}}, {"waiting", {fossil(0x0C, 0xFFFF)}}, {"read", {fossil(0x02, 0xFFFF)}}}},
      {"port 9 under FOSSIL goes to the extended driver",
       PortKind::Fossil,
       pc::Int14Driver::Extended,
       "channel 1 port=9 flow=slow",
       1,
       PortKind::ExtInt14,
       {{"open", {ext(0x1E, 1, 20)}},
        {"waiting", {ext(0x03, 1)}},
        {"read", {ext(0x02, 1)}},
        {"send hi", {ext(0x12, 1), ext(0x0E, 1, 0, 2, "hi")}},
        {"send nothing", {ext(0x12, 1), ext(0x0E, 1, 0, 0, "")}},
        {"carrier", {ext(0x03, 1)}},
        {"dtr 0", {ext(0x0B, 1)}},
        {"dtr 1", {ext(0x13, 1)}},
        {"release", {}}}},
      {"port 2 under the extended driver",
       PortKind::ExtInt14,
       pc::Int14Driver::Extended,
       "channel 1 port=2 flow=off",
       1,
       PortKind::ExtInt14,
       {{"open", {ext(0x1E, 0xFFFA, 0)}},
        {"waiting", {ext(0x03, 0xFFFA)}},
        // The driver serves no port there: no carrier, so every check lowers DTR again.
        {"carrier", {ext(0x03, 0xFFFA), ext(0x0B, 0xFFFA)}},
        {"carrier", {ext(0x03, 0xFFFA), ext(0x0B, 0xFFFA)}}}},
      {"extended driver polled on the local console",
       PortKind::ExtInt14,
       pc::Int14Driver::Extended,
       "",
       0,
       PortKind::ExtInt14,
       {{"open", {}}, {"waiting", {ext(0x03, 0xFFF8)}}, {"read", {ext(0x02, 0xFFF8)}}}},
      {"the built-in driver never calls INT 14h",
       PortKind::Uart,
       pc::Int14Driver::Fossil,
       "channel 1 port=1",
       1,
       PortKind::Uart,
       {{"open", {}},
        {"waiting", {}},
        {"read", {}},
        {"send hi", {}},
        {"carrier", {}},
        {"dtr 1", {}},
        {"release", {}}}},
  };
  for (const Script& script : scripts) {
    SCOPED_TRACE(script.name);
    LineDoor line(script.bbs, script.channel, script.kind, script.driver);
    // The recorder has to be in place before the first step, or the calls made by opening would be
    // missed.
    support::RecordingInt14 int14(line.machine.serial.cpu, driverOf(line.machine, script.driver));
    for (const Step& step : script.steps) {
      SCOPED_TRACE(step.op);
      perform(line.door, step.op);
      // Each step lists only its own calls, so take() must also empty the record; the two equal
      // "carrier" steps in a row depend on that.
      EXPECT_EQ(int14.take(), step.calls);
    }
    EXPECT_EQ(line.door.state.portKind, script.kindAfterOpen);
    // Checked after the last step, which in some scripts is a release: the flag is still expected
    // to be true there, so it tells that the line was opened, not that it is still held.
    EXPECT_EQ(line.door.state.lineOpen, script.channel != 0);
    EXPECT_EQ(line.door.state.localMode, script.channel == 0);
  }
}

TEST(PortInterface, FlowModeReachesEachDriver) {
  struct Row {
    const char* flow;
    uint8_t fossilAl;
    uint16_t extendedBx;
  };
  // One mode has a different number for each driver: "slow" is 4 for FOSSIL, 20 for the extended
  // driver and 4 / 2 = 2 for the built-in one.
  for (const Row row : {Row{"off", 0, 0}, Row{"on", 2, 10}, Row{"slow", 4, 20}}) {
    SCOPED_TRACE(row.flow);
    LineDoor viaFossil(std::string("channel 1 port=1 flow=") + row.flow, 1, PortKind::Fossil,
                       pc::Int14Driver::Fossil);
    openPort(viaFossil.door);
    EXPECT_EQ(viaFossil.machine.serial.fossil().flowControl(0), row.fossilAl);
    // The UART object exists under FOSSIL as well, because text is sent through the UART's
    // registers there, so it must learn the flow mode too.
    EXPECT_EQ(viaFossil.door.comm.uart->ctsFlow(), row.fossilAl / 2)
        << "the built-in driver waits for CTS when flow is on or slow";

    LineDoor viaExtended(std::string("channel 1 port=9 flow=") + row.flow, 1, PortKind::ExtInt14,
                         pc::Int14Driver::Extended);
    openPort(viaExtended.door);
    EXPECT_EQ(viaExtended.machine.serial.extended().flowSetting(1), row.extendedBx);
  }
}

// The same conversation through each method, on the emulated drivers and the caller's peer.
TEST(PortInterface, BytesCarrierAndDtrThroughEachMethod) {
  struct Row {
    const char* name;
    PortKind kind;
    pc::Int14Driver driver;
    const char* bbs;
    // The lambdas below spell out their reference return type; deduction would drop the reference,
    // and the test would no longer talk to the machine's own peer.
    std::function<sim::CallerPeer&(sim::SimSerial&)> peer;
  };
  const Row rows[] = {
      {"uart", PortKind::Uart, pc::Int14Driver::None, "channel 1 port=2 base=0x2F8 irq=3",
       [](sim::SimSerial& s) -> sim::CallerPeer& { return s.com(2); }},
      {"fossil", PortKind::Fossil, pc::Int14Driver::Fossil, "channel 1 port=1",
       [](sim::SimSerial& s) -> sim::CallerPeer& { return s.com(1); }},
      {"extended", PortKind::ExtInt14, pc::Int14Driver::Extended, "channel 1 port=9",
       [](sim::SimSerial& s) -> sim::CallerPeer& { return s.extendedPort(9); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    LineDoor line(row.bbs, 1, row.kind, row.driver);
    Door& door = line.door;
    sim::CallerPeer& caller = row.peer(line.machine.serial);
    openPort(door);

    EXPECT_EQ(byteWaiting(door), 0);
    // The length is given because the text holds a NUL, at which a plain literal would end after
    // "hi". The NUL must arrive as data like any other byte.
    caller.type(std::string("hi\0~", 4));
    std::string received;
    // The limit of 100 polls turns a lost byte into a failed comparison instead of an endless
    // loop.
    for (int polls = 0; polls < 100 && received.size() < 4; ++polls) {
      if (byteWaiting(door) == 1)
        received.push_back(static_cast<char>(readPortByte(door)));
    }
    EXPECT_EQ(received, std::string("hi\0~", 4));
    EXPECT_EQ(byteWaiting(door), 0);

    sendToPort(door, "hello");
    EXPECT_EQ(caller.sent(), "hello");

    checkCarrier(door);
    EXPECT_TRUE(door.state.online);
    EXPECT_TRUE(caller.dtr());
    caller.setCarrier(false);
    checkCarrier(door);
    EXPECT_FALSE(door.state.online);
    EXPECT_FALSE(caller.dtr()) << "carrier loss lowers DTR at once";
    // DTR is raised again so that the local mode check further down has a high line that a wrong
    // call could lower.
    setDtr(door, 1);
    EXPECT_TRUE(caller.dtr());

    // In local mode the carrier is not asked and DTR is left alone.
    door.state.localMode = true;
    // The peer's carrier is still down from above, so online can turn true only if local mode
    // leaves the line unasked.
    checkCarrier(door);
    EXPECT_TRUE(door.state.online);
    setDtr(door, 0);
    EXPECT_TRUE(caller.dtr());
  }
}

TEST(PortInterface, BuiltInDriverHooksTheLineAndReleaseRestoresIt) {
  LineDoor line("channel 1 port=1 flow=on", 1, PortKind::Uart);
  sim::SimMachine& machine = line.machine;
  // Taken before openPort, as this is the state that releasePort has to bring back.
  const auto before = vectorTable(machine.serial.cpu);
  openPort(line.door);
  const UartDriver& uart = *line.door.comm.uart;
  EXPECT_EQ(machine.serial.cpu.vector(kCom1Vector), uart.handlerAddress());
  EXPECT_EQ(machine.serial.io.in(kCom1 + kInterruptEnable), kIerReceivedData);
  // OUT2 belongs here because on a PC it lets the UART's interrupt through to the interrupt
  // controller.
  EXPECT_EQ(machine.serial.io.in(kCom1 + kModemControl), kMcrDtr | kMcrRts | kMcrOut2);
  // A clear bit in the mask lets its IRQ through, and 0x10 is bit 4.
  EXPECT_EQ(machine.serial.io.in(pc::Pic8259::kMaskPort)&0x10, 0) << "IRQ 4 unmasked";
  EXPECT_TRUE(line.door.state.lineOpen);

  releasePort(line.door);
  EXPECT_EQ(vectorTable(machine.serial.cpu), before);
  EXPECT_EQ(machine.serial.io.in(kCom1 + kInterruptEnable), 0);
  EXPECT_TRUE(machine.serial.com(1).dtr()) << "the caller stays connected for the host";
}

TEST(PortInterface, FossilLeavesTheInterruptToTheDriver) {
  LineDoor line("channel 1 port=1 flow=on", 1, PortKind::Fossil, pc::Int14Driver::Fossil);
  sim::SimMachine& machine = line.machine;
  // Cleared first, so that the bits found after opening can only have been set by the opening.
  machine.serial.io.out(kCom1 + kModemControl, 0);
  const auto before = vectorTable(machine.serial.cpu);
  openPort(line.door);
  EXPECT_EQ(vectorTable(machine.serial.cpu), before);
  EXPECT_EQ(machine.serial.io.in(kCom1 + kInterruptEnable), 0);
  EXPECT_EQ(machine.serial.io.in(kCom1 + kModemControl), kMcrDtr | kMcrRts | kMcrOut2);
  EXPECT_NE(machine.serial.io.in(pc::Pic8259::kMaskPort)&0x10, 0) << "IRQ 4 masked";
  EXPECT_TRUE(machine.serial.fossil().active(0));
  releasePort(line.door);
  EXPECT_FALSE(machine.serial.fossil().active(0));
}

TEST(PortInterface, EmptyRingReadsAsNul) {
  LineDoor line("channel 1 port=1", 1, PortKind::Uart);
  openPort(line.door);
  EXPECT_EQ(byteWaiting(line.door), 0);
  // An empty ring and a received NUL both read as 0, so a caller has to ask byteWaiting first to
  // tell them apart.
  EXPECT_EQ(readPortByte(line.door), 0);
}

TEST(PortInterface, ExtendedSendWaitsForRoomAndDropsTheTextOnCarrierLoss) {
  LineDoor line("channel 1 port=9", 1, PortKind::ExtInt14, pc::Int14Driver::Extended);
  sim::SimSerial& serial = line.machine.serial;
  sim::CallerPeer& caller = serial.extendedPort(9);
  support::RecordingInt14 int14(serial.cpu, serial.extended());
  openPort(line.door);
  // Set by hand, because no carrier check has run yet and the test must see whether the wait keeps
  // it.
  line.door.state.online = true;

  // Room for the text comes after the third query.
  serial.extended().setOutputRoom(1, 3);
  int roomQueries = 0;
  // The hook runs before the driver answers, so the third query already sees room for 100 bytes.
  // The five letters do not fit into the first 3, which makes exactly three queries.
  int14.beforeCall = [&](const Int14Call& call) {
    if (call.ah == 0x12 && ++roomQueries == 3)
      serial.extended().setOutputRoom(1, 100);
  };
  sendToPort(line.door, "hello");
  EXPECT_EQ(caller.sent(), "hello");
  EXPECT_EQ(roomQueries, 3);
  EXPECT_TRUE(line.door.state.online);

  // Room for exactly the text: one query and the write, no wait.
  serial.extended().setOutputRoom(1, 4);
  // With 4 bytes of room for 4 letters, a comparison that asks for more room than the text needs
  // would wait and query again.
  roomQueries = 0;
  int14.beforeCall = [&](const Int14Call& call) {
    if (call.ah == 0x12)
      ++roomQueries;
    if (roomQueries > 1) // a wait: give room, so the test fails instead of hanging
      serial.extended().setOutputRoom(1, 100);
  };
  sendToPort(line.door, "four");
  EXPECT_EQ(caller.sent(), "hellofour");
  EXPECT_EQ(roomQueries, 1);

  // No room ever, and the carrier goes while the door waits.
  serial.extended().setOutputRoom(1, 0);
  // The hook has to go first: the count stands at 1, so the next query would make it 2 and grant
  // the room that this part must withhold.
  int14.beforeCall = nullptr;
  // The room never comes, so the send can end only if the door checks the carrier while it waits.
  caller.dropCarrierAfterPolls(4);
  sendToPort(line.door, "lost");
  EXPECT_EQ(caller.sent(), "hellofour") << "the text is dropped";
  EXPECT_FALSE(line.door.state.online);
  EXPECT_FALSE(caller.dtr());
}

TEST(PortInterface, GiveUpTimeSliceOnlyUnderAMultitasker) {
  LineDoor line("", 0, PortKind::Uart);
  int slices = 0;
  // The multitasker is there for both calls and only the configuration changes between them, so
  // the door goes by its setting and not by detection.
  line.machine.serial.cpu.setMultitasker([&] { ++slices; });
  giveUpTimeSlice(line.door);
  EXPECT_EQ(slices, 0);
  line.door.mainConfig.multitasker = 1;
  giveUpTimeSlice(line.door);
  EXPECT_EQ(slices, 1);
}

// A whole door: BBS files for channel 1 and the chat configuration.
std::string bbsFor(const std::string& mainLine, const std::string& channelLine) {
  return mainLine + "\n" + channelLine + "\nnode 1 speed=38400 user=1\nuser 1\n";
}

TEST(PortInterface, MissingFossilEndsAtOnceWithItsMessageAndNothingElse) {
  support::SimDoor sim("1");
  fixture::writeBbs(fixture::parseDescription(bbsFor("main port=fossil", "channel 1 port=1")),
                    sim.machine.drive.path());
  sim.machine.drive.writeFile("GM_DT10.cfg", support::kPlainChatConfig);
  const auto before = vectorTable(sim.machine.serial.cpu);

  EXPECT_EQ(sim.run(), 0);
  EXPECT_EQ(sim.machine.plainScreen.bytes(), "FOSSIL Driver not found. Aborting...\r\n");
  EXPECT_EQ(sim.machine.console.bytes(), "");
  EXPECT_EQ(sim.machine.serial.com(1).sent(), "");
  // Unlike the failures that go through a trap, this ending leaves no minutes file, report or log
  // entry.
  EXPECT_FALSE(sim.machine.drive.exists("GM_DT10.TMP"));
  EXPECT_FALSE(sim.machine.drive.exists("GM_DT10.err"));
  EXPECT_FALSE(sim.machine.drive.exists("bbs.log"));
  EXPECT_EQ(vectorTable(sim.machine.serial.cpu), before) << "no hook left behind";
  EXPECT_FALSE(sim.door.state.lineOpen);
  // The state still holds the handle after the end, so DOS is asked whether it is open.
  EXPECT_FALSE(sim.machine.dos.isOpen(sim.door.state.localConsole)) << "files closed";
}

// A channel naming hardware the machine does not have fails as an unavailable device,
// through the general trap, before anything is programmed.
TEST(PortInterface, ChannelWithoutAPortIsRefused) {
  struct Row {
    const char* name;
    std::string bbs;
    // The command tail picks the channel: "2" with channels=1 asks for a record past the end of
    // the file.
    const char* tail;
    pc::Int14Driver driver;
  };
  const Row rows[] = {
      {"record beyond the end", bbsFor("main port=uart channels=1", "channel 1 port=1"), "2",
       pc::Int14Driver::None},
      {"record beyond the end, extended", bbsFor("main port=ext channels=1", "channel 1 port=9"),
       "2", pc::Int14Driver::Extended},
      {"no UART at the base", bbsFor("main port=uart", "channel 1 port=1 base=0x3000 irq=4"), "1",
       pc::Int14Driver::None},
      {"no UART at the base, FOSSIL",
       bbsFor("main port=fossil", "channel 1 port=1 base=0x0100 irq=4"), "1",
       pc::Int14Driver::Fossil},
      // Its line control register reads as an interrupt enable register: the door used to
      // take COM1's scratch register for line status and wait forever to send.
      {"a base inside COM1's registers",
       bbsFor("main port=uart", "channel 1 port=1 base=0x3FA irq=4"), "1", pc::Int14Driver::None},
      {"a base inside COM2's registers, FOSSIL",
       bbsFor("main port=fossil", "channel 1 port=2 base=0x2F9 irq=3"), "1",
       pc::Int14Driver::Fossil},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    support::SimDoor sim(row.tail, row.driver);
    fixture::writeBbs(fixture::parseDescription(row.bbs), sim.machine.drive.path());
    sim.machine.drive.writeFile("GM_DT10.cfg", support::kPlainChatConfig);
    // Attached even for Int14Driver::None, where it shows that the door does not try INT 14h in
    // place of the port it lacks.
    support::RecordingInt14 int14(sim.machine.serial.cpu, driverOf(sim.machine, row.driver));
    const auto before = vectorTable(sim.machine.serial.cpu);
    // Vectors and mask are both noted before the run, since a port refused too late could leave
    // either one changed.
    const uint8_t maskBefore = sim.machine.serial.io.in(pc::Pic8259::kMaskPort);

    EXPECT_EQ(sim.run(), 0);
    const std::string report = sim.machine.drive.readFile("GM_DT10.err");
    // The number is printed with a leading blank of its own, hence two blanks after the colon.
    EXPECT_NE(report.find("fixed:  68\r\n"), std::string::npos) << report;
    EXPECT_TRUE(sim.machine.drive.exists("GM_DT10.TMP"));
    EXPECT_FALSE(sim.door.state.lineOpen);
    EXPECT_EQ(vectorTable(sim.machine.serial.cpu), before);
    EXPECT_EQ(sim.machine.serial.io.in(pc::Pic8259::kMaskPort), maskBefore);
    EXPECT_EQ(sim.machine.serial.io.in(kCom1 + kInterruptEnable), 0);
    // The streamed message is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(int14.calls.empty()) << int14.calls.front();
  }
}

} // namespace
} // namespace door
