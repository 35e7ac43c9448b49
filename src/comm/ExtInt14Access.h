#pragma once
#include <cstdint>

#include "comm/AccessMethod.h"
#include "pc/Cpu.h"
#include "pc/Registers.h"

namespace door {

// The extended INT 14h driver, which serves port numbers above 8 and buffers on its own.
class ExtInt14Access : public AccessMethod {
 public:
  // The driver numbers ports from 9: port 9 is index 1. Lower ports wrap in 16 bits
  // (port 2 is 0xFFFA, port 0 0xFFF8).
  ExtInt14Access(int16_t portNumber, pc::Cpu& cpu);

  bool open(const ChannelRecord& channel) override;
  int16_t byteWaiting() override;
  int16_t readByte() override;
  void send(std::string_view bytes, const std::function<bool()>& stillOnline) override;
  bool carrierPresent() override;
  void setDtr(int16_t on) override;
  void release() override;

  uint16_t portIndex() const { return portIndex_; }

 private:
  pc::Registers call(uint8_t function, pc::Registers regs = {});

  uint16_t portIndex_;
  pc::Cpu& cpu_;
};

} // namespace door
