#include "comm/Port.h"

namespace door {

// Stand-ins until the line layer lands: the door runs as on the local console.
void openPort(Door &door) {
  door.state.portNumber = 0;
  door.state.localMode = true;
}
int16_t byteWaiting(Door &) { return 0; }
int16_t readPortByte(Door &) { return 0; }
void sendToPort(Door &, std::string_view) {}
void checkCarrier(Door &door) { door.state.online = true; }
void setDtr(Door &, int16_t) {}
void releasePort(Door &) {}
void giveUpTimeSlice(Door &) {}

} // namespace door
