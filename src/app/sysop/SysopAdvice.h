// One line for the sysop that says what went wrong and what to change, for ends that
// the door's own screens and files report only as a number or not at all.
#pragma once
#include <cstdint>
#include <string>

#include "pc/Dos.h"

namespace lnx {

// A failure the general trap reported: its number's meaning, what failed, the likely fix
// (for an unavailable device, naming the channel's COM port once it is known).
std::string failureAdvice(int16_t number, const std::string& detail, int16_t portNumber = 0);
// The configuration trap: GM_DT10.cfg (at configPath) missing or short, or written with
// LF line ends, which the door does not read as item ends.
std::string configAdvice(const std::string& detail, const std::string& configPath);
// An unavailable device: channels.cfg missing or without the channel's record, a node
// with no caller, or a caller's port with no line.
std::string deviceUnavailableAdvice(const pc::Dos& dos, const std::string& detail,
                                    const std::string& dataDir, const std::string& controlDir,
                                    int16_t channel, int16_t portNumber);
// The door ended at once for a channel outside 0..64.
std::string channelAdvice(int16_t channel);
// A command tail that starts with no number runs as channel 0; empty when it starts with
// one (or is empty).
std::string commandTailAdvice(const std::string& commandTail);
// The door ended after start-up found no user record for the channel's caller: which of
// the host's files is missing or empty, or which record number is wrong.
std::string noUserRecordAdvice(const pc::Dos& dos, const std::string& dataDir,
                               const std::string& controlDir, int16_t channel,
                               int32_t userRecordNumber);
std::string noFossilAdvice(int16_t portNumber);

} // namespace lnx
