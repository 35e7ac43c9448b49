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
// The configuration trap: GM_DT10.cfg missing or short.
std::string configAdvice(const std::string& detail);
// The door ended after start-up found no user record for the channel's caller: which of
// the host's files is missing or empty, or which record number is wrong.
std::string noUserRecordAdvice(const pc::Dos& dos, const std::string& dataDir,
                               const std::string& controlDir, int16_t channel,
                               int32_t userRecordNumber);
std::string noFossilAdvice(int16_t portNumber);

} // namespace lnx
