/*
 * Routes operations on the caller's line to one access method held in door.comm. openPort reads
 * the channel's record, settles the port kind and opens the method; later calls reach the same
 * object through method(), which makes one on demand if there is none. Channel 0 is the local
 * console, where carrier checks succeed without touching the port and DTR changes are ignored.
 */
#include "comm/Port.h"

#include <utility>

#include "comm/ChannelRecord.h"
#include "comm/ExtInt14Access.h"
#include "comm/FossilAccess.h"
#include "comm/UartAccess.h"
#include "pc/ComPorts.h"
#include "pc/DosError.h"
#include "pc/FailureNumber.h"
#include "pc/InterruptNumbers.h"
#include "pc/Registers.h"

namespace door {

namespace {

constexpr std::string_view kChannelsFile = "channels.cfg";
constexpr std::string_view kFossilMissing = "FOSSIL Driver not found. Aborting...\r\n";

// The deleter deletes through Base, so Base must be complete here and, when Made derives from it,
// have a virtual destructor.
template <typename Base, typename Made, typename... Arguments>
CommOwned<Base> makeOwned(Arguments&&... arguments) {
  return {new Made(std::forward<Arguments>(arguments)...), [](Base* made) { delete made; }};
}

// The one place the port kind decides anything: every later operation goes through the
// method chosen here.
void chooseAccessMethod(Door& door) {
  CommState& comm = door.comm;
  // An existing driver is kept, because UartAccess and FossilAccess hold references to it.
  if (!comm.uart)
    comm.uart = makeOwned<UartDriver, UartDriver>(door.pc.cpu, door.pc.io);
  const int16_t portNumber = door.state.portNumber;
  switch (door.state.portKind) {
  case PortKind::Fossil:
    comm.method =
        makeOwned<AccessMethod, FossilAccess>(portNumber, *comm.uart, door.pc.cpu, door.pc.io);
    break;
  case PortKind::ExtInt14:
    comm.method = makeOwned<AccessMethod, ExtInt14Access>(portNumber, door.pc.cpu);
    break;
  default:
    comm.method = makeOwned<AccessMethod, UartAccess>(*comm.uart, door.pc.io);
    break;
  }
}

AccessMethod& method(Door& door) {
  if (!door.comm.method)
    chooseAccessMethod(door);
  return *door.comm.method;
}

// A record beyond the end of the file would read as zeros and program a port that is not
// there; such a channel is refused as an unavailable device.
ChannelRecord readChannelRecord(Door& door) {
  pc::Dos& dos = door.pc.dos;
  const pc::FileNumber file =
      dos.open(kChannelsFile, pc::OpenMode::Random, pc::Share::Shared, kChannelRecordLength);
  const int16_t channel = door.state.channel;
  // Record numbers start at 1: with 2 records in the file, channel 2 is accepted and channel 3
  // refused.
  if (dos.recordCount(file) < channel) {
    dos.close(file);
    throw pc::DosError(pc::kDeviceUnavailable,
                       "channel " + std::to_string(channel) + " has no record in channels.cfg");
  }
  const ChannelRecord record = decodeChannelRecord(dos.getRecord(file, channel));
  dos.close(file);
  return record;
}

[[noreturn]] void endForMissingFossil(Door& door) {
  door.pc.dos.writePlain(kFossilMissing);
  door.pc.dos.terminate(0); // closes every open file
}

} // namespace

void openPort(Door& door) {
  DoorState& state = door.state;
  // The local console gets a method so that polls have something to reach, but it is not opened
  // and lineOpen is not set.
  if (state.channel == 0) {
    state.portNumber = 0;
    state.localMode = true;
    chooseAccessMethod(door);
    return;
  }
  state.localMode = false;
  const ChannelRecord channel = readChannelRecord(door);
  state.portNumber = channel.portNumber;
  state.flowMode = channel.flowMode;
  // Must precede chooseAccessMethod, which reads portKind; for ports up to 8 the kind already in
  // the state stands.
  if (pc::isExtendedPort(state.portNumber))
    state.portKind = PortKind::ExtInt14;
  chooseAccessMethod(door);
  // Only the FOSSIL method answers false; a missing UART leaves as a DosError instead, so lineOpen
  // is set only after a successful open.
  if (!door.comm.method->open(channel))
    endForMissingFossil(door);
  state.lineOpen = true;
}

int16_t byteWaiting(Door& door) { return method(door).byteWaiting(); }

int16_t readPortByte(Door& door) { return method(door).readByte(); }

void sendToPort(Door& door, std::string_view bytes) {
  // The extended driver calls this while it waits for room; the other two methods ignore it and
  // test the carrier inside UartDriver.
  method(door).send(bytes, [&door] {
    checkCarrier(door);
    return door.state.online;
  });
}

void checkCarrier(Door& door) {
  DoorState& state = door.state;
  if (state.localMode) {
    state.online = true;
    return;
  }
  state.online = method(door).carrierPresent();
  if (!state.online)
    setDtr(door, 0);
}

void setDtr(Door& door, int16_t on) {
  if (door.state.localMode)
    return;
  method(door).setDtr(on);
}

void releasePort(Door& door) { method(door).release(); }

void giveUpTimeSlice(Door& door) {
  if (door.mainConfig.multitasker == 0)
    return;
  pc::Registers regs;
  regs.ax = pc::kSystemGiveUpTimeSlice;
  door.pc.cpu.softwareInterrupt(pc::kIntSystem, regs);
}

} // namespace door
