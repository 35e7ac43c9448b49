/*
 * Echoes each party's input on its own pane and tells chatLoop how to proceed.
 */
#pragma once
#include <cstdint>
#include <string>

#include "chat/EchoOutcome.h"
#include "state/Door.h"

namespace door {

EchoOutcome handleCallerByte(Door& door, uint8_t byte);
EchoOutcome handleOperatorKey(Door& door, const std::string& key);

} // namespace door
