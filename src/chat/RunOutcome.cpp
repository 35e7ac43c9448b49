#include "chat/RunOutcome.h"

#include "state/Channels.h"

namespace door {

namespace {

constexpr size_t kNodeDateLength = 6;

// Start-up sets the line-end texts last, and the node date once control.dat is read: an
// end with neither came before the node record, one with the date only after it.
RunEnd endOf(const Door& door) {
  const DoorState& state = door.state;
  if (door.trapped)
    return RunEnd::Trap;
  if (state.channel < 0 || state.channel > kHighestChannel)
    return RunEnd::ChannelOutOfRange;
  if (!state.crText.empty())
    return RunEnd::Chat;
  if (state.nodeDate.size() == kNodeDateLength)
    return RunEnd::NoUserRecord;
  return state.channel != 0 && state.portKind == PortKind::Fossil ? RunEnd::NoFossil : RunEnd::Chat;
}

} // namespace

RunOutcome outcomeOf(const Door& door) {
  const DoorState& state = door.state;
  return RunOutcome{endOf(door),   door.trapped,     state.channel,         state.portNumber,
                    state.dataDir, state.controlDir, state.userRecordNumber};
}

} // namespace door
