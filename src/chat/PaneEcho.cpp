#include "chat/PaneEcho.h"

#include "term/OutputPath.h"

namespace door {

// Stand-ins until the split screen lands: keys are echoed as they come.
EchoOutcome handleCallerByte(Door &door, uint8_t byte) {
  writeText(door, std::string(1, static_cast<char>(byte)));
  return EchoOutcome::Done;
}

EchoOutcome handleOperatorKey(Door &door, const std::string &key) {
  writeText(door, key);
  return key == "\x1b" ? EchoOutcome::EscPressed : EchoOutcome::Done;
}

} // namespace door
