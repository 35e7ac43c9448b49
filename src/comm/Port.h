#pragma once
#include <cstdint>
#include <string_view>

#include "state/Door.h"

namespace door {

// The caller's line, through the access method chosen when it opens.
void openPort(Door& door);
int16_t byteWaiting(Door& door);
int16_t readPortByte(Door& door);
void sendToPort(Door& door, std::string_view bytes);
void checkCarrier(Door& door);
void setDtr(Door& door, int16_t on);
void releasePort(Door& door);
void giveUpTimeSlice(Door& door);

} // namespace door
