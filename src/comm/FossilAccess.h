#pragma once
#include <cstdint>

#include "comm/AccessMethod.h"
#include "comm/UartDriver.h"
#include "pc/Cpu.h"
#include "pc/IoBus.h"
#include "pc/Registers.h"

namespace door {

// A FOSSIL driver through INT 14h opens, receives and releases; sending, the carrier
// test and DTR go to the UART's registers through the built-in driver, on the same line.
class FossilAccess : public AccessMethod {
 public:
  // FOSSIL numbers ports from 0: port 1 is index 0 (port 0, the local console, 0xFFFF).
  FossilAccess(int16_t portNumber, UartDriver& uart, pc::Cpu& cpu, pc::IoBus& io);

  bool open(const ChannelRecord& channel) override;
  int16_t byteWaiting() override;
  int16_t readByte() override;
  void send(std::string_view bytes, const std::function<bool()>& stillOnline) override;
  bool carrierPresent() override;
  void setDtr(int16_t on) override;
  void release() override;

  uint16_t portIndex() const { return portIndex_; }

 private:
  pc::Registers call(uint8_t function, uint8_t al = 0);

  uint16_t portIndex_;
  UartDriver& uart_;
  pc::Cpu& cpu_;
  pc::IoBus& io_;
};

} // namespace door
