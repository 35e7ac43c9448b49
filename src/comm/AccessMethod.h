#pragma once
#include <cstdint>
#include <functional>
#include <string_view>

#include "comm/ChannelRecord.h"

namespace door {

// One way of reaching the caller's line: the built-in UART driver, a FOSSIL driver, or
// the extended INT 14h driver. Chosen once, when the port opens; every port operation
// goes through it.
class AccessMethod {
 public:
  virtual ~AccessMethod() = default;

  // Opens the line the channel's record describes. False when the driver the method
  // relies on is not there (no FOSSIL); a record naming hardware the machine lacks
  // fails with DosError before anything is programmed.
  virtual bool open(const ChannelRecord& channel) = 0;
  // 1 when a caller byte is waiting, else 0.
  virtual int16_t byteWaiting() = 0;
  virtual int16_t readByte() = 0;
  // Sends the bytes raw. A method that must wait for room asks `stillOnline` on every
  // pass and drops the bytes once it answers false.
  virtual void send(std::string_view bytes, const std::function<bool()>& stillOnline) = 0;
  virtual bool carrierPresent() = 0;
  // 0 = off, anything else = on.
  virtual void setDtr(int16_t on) = 0;
  virtual void release() = 0;
};

} // namespace door
