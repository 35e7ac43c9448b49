/*
 * Answers serial driver calls made through registers, passing them to the Line attached to the
 * port index in DX. Status and receive share fill(), which moves at most one byte from the line
 * into the port's waiting slot, at a pace set by the line's speed. receiveInHand() and
 * nextReceiveMicroseconds() tell whether a byte can be had now, or when, without taking it.
 */
#include "pc/ExtInt14Service.h"

#include <algorithm>

#include "pc/ExtInt14Functions.h"

namespace pc {

using namespace ext14;

namespace {

constexpr uint16_t kNoByteReceived = 0x8000; // AH bit 7: timeout, as the BIOS reports it

} // namespace

void ExtInt14Service::addPort(uint16_t index, Line& line) { ports_[index].line = &line; }

// Creates the port entry if needed, so this and addPort() may come in either order. An entry made
// here has no line until addPort() runs.
void ExtInt14Service::setOutputRoom(uint16_t index, uint16_t room) {
  ports_[index].outputRoom = room;
}

uint16_t ExtInt14Service::flowSetting(uint16_t index) const {
  const auto found = ports_.find(index);
  return found == ports_.end() ? 0 : found->second.flowSetting;
}

void ExtInt14Service::call(Registers& regs) {
  const auto found = ports_.find(regs.dx);
  if (found == ports_.end() || !found->second.line) {
    // Without a line, these calls report no status bits, no room and nothing written; functions
    // not named here leave the registers as they were.
    if (regs.ah() == kExtStatus || regs.ah() == kExtOutputRoom || regs.ah() == kExtBlockWrite)
      regs.ax = 0;
    if (regs.ah() == kExtReceive)
      regs.ax = kNoByteReceived;
    return;
  }
  Port& port = found->second;
  switch (regs.ah()) {
  case kExtInit:
    port.flowSetting = regs.bx;
    setModemControl(port, kLineDtr | kLineRts);
    break;
  case kExtStatus:
    regs.ax = status(port);
    break;
  case kExtReceive:
    receive(port, regs);
    break;
  case kExtOutputRoom:
    regs.ax = port.outputRoom;
    break;
  case kExtBlockWrite:
    blockWrite(port, regs);
    break;
  case kExtRaiseDtr:
    setModemControl(port, port.modemControl | kLineDtr);
    break;
  case kExtLowerDtr:
    setModemControl(port, port.modemControl & static_cast<uint8_t>(~kLineDtr));
    break;
  default:
    break;
  }
}

bool ExtInt14Service::receiveInHand() {
  for (auto& [index, port] : ports_) {
    if (port.waiting)
      return true;
    if (!port.line || !port.line->hasReceived())
      continue;
    followLineSpeed(port);
    if (!port.pacer.paced() || port.pacer.mayTake(ticker_.nowMicroseconds()))
      return true;
  }
  return false;
}

// Finds the earliest pacing time over the ports. Ports already holding a byte are skipped, because
// receiveInHand() reports those at once.
std::optional<uint64_t> ExtInt14Service::nextReceiveMicroseconds() {
  std::optional<uint64_t> next;
  for (auto& [index, port] : ports_) {
    if (port.waiting || !port.line || !port.line->hasReceived())
      continue;
    followLineSpeed(port);
    if (port.pacer.paced() && (!next || port.pacer.nextTakeMicroseconds() < *next))
      next = port.pacer.nextTakeMicroseconds();
  }
  return next;
}

void ExtInt14Service::followLineSpeed(Port& port) {
  const uint32_t charactersPerSecond = port.line->charactersPerSecond();
  // The pacer is set again just when the speed differs from the one last applied.
  if (charactersPerSecond != port.pacedCharactersPerSecond) {
    port.pacer.setCharactersPerSecond(charactersPerSecond);
    port.pacedCharactersPerSecond = charactersPerSecond;
  }
}

void ExtInt14Service::fill(Port& port) {
  // A byte already waiting must be collected first, or the next one would overwrite it.
  if (port.waiting || !port.line->hasReceived())
    return;
  followLineSpeed(port);
  uint64_t now = 0;
  if (port.pacer.paced()) {
    now = ticker_.nowMicroseconds();
    if (!port.pacer.mayTake(now))
      return;
  }
  port.waiting = port.line->receive();
  if (port.waiting && port.pacer.paced())
    port.pacer.took(now);
}

uint16_t ExtInt14Service::status(Port& port) {
  fill(port);
  uint8_t ah = kExtStatusRoom | kExtStatusEmpty;
  if (port.waiting)
    ah |= kExtStatusDataReady;
  const uint8_t al = port.line->modemStatus();
  // With a byte waiting and a modem status of 0x80, AH is 0x61 and AX becomes 0x6180.
  return static_cast<uint16_t>(ah << 8 | al);
}

void ExtInt14Service::receive(Port& port, Registers& regs) {
  fill(port);
  if (!port.waiting) {
    regs.ax = kNoByteReceived;
    return;
  }
  regs.ax = *port.waiting;
  port.waiting.reset();
}

void ExtInt14Service::blockWrite(Port& port, Registers& regs) {
  // The smallest limit wins: CX 200, a buffer of 150 bytes and room for 100 send 100, and AX tells
  // the caller how many were taken. The count cannot exceed CX, so it fits 16 bits.
  const size_t count = std::min({size_t{regs.cx}, regs.buffer.size(), size_t{port.outputRoom}});
  port.line->send(regs.buffer.substr(0, count));
  regs.ax = static_cast<uint16_t>(count);
}

void ExtInt14Service::setModemControl(Port& port, uint8_t lines) {
  // What was written before a hang-up goes out before it.
  if (lines != port.modemControl)
    port.line->flush();
  port.modemControl = lines;
  port.line->setModemControl(lines);
}

} // namespace pc
