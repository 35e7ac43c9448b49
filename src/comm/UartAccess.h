#pragma once
#include "comm/AccessMethod.h"
#include "comm/UartDriver.h"
#include "pc/IoBus.h"

namespace door {

// The door's own interrupt-driven driver is the whole access method.
class UartAccess : public AccessMethod {
 public:
  UartAccess(UartDriver& uart, pc::IoBus& io) : uart_(uart), io_(io) {}

  bool open(const ChannelRecord& channel) override;
  int16_t byteWaiting() override;
  int16_t readByte() override;
  void send(std::string_view bytes, const std::function<bool()>& stillOnline) override;
  bool carrierPresent() override;
  void setDtr(int16_t on) override;
  void release() override;

 private:
  UartDriver& uart_;
  pc::IoBus& io_;
};

} // namespace door
