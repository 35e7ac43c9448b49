// How a run of the door ended, read from its state afterwards, for the program that ran
// it to explain an end the door's own screens leave unexplained.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "state/Door.h"

namespace door {

enum class RunEnd {
  Chat,              // the chat ran and the sysop ended it
  ChannelOutOfRange, // ended at once, silently
  Trap,              // a trap reported a failure
  NoFossil,          // the FOSSIL driver did not answer
  NoUserRecord,      // the channel's caller has no record in userfile.dat
};

struct RunOutcome {
  RunEnd end = RunEnd::Chat;
  std::optional<TrappedFailure> failure;
  int16_t channel = 0;
  int16_t portNumber = 0;
  std::string dataDir;
  std::string controlDir;
  int32_t userRecordNumber = 0;
};

RunOutcome outcomeOf(const Door& door);

} // namespace door
