// The line a COM port's UART sees, carried cheaply between the machine's waits. The UART
// reads the modem status and sends a byte at every character the door writes; below it
// each of those would walk every layer of the line. Here the modem status is asked of the
// layers below once and kept until something that can change it reaches them (the wait's
// events, a flush, DTR or RTS, sent bytes handed down), and what the door sends gathers
// and goes down in one piece at the next flush point, before the wait watches the line,
// or when kGatherBytes are waiting. The bytes and their order are the same, and they leave at the
// same flush points.
#pragma once
#include <array>
#include <cstddef>
#include <memory>
#include <string_view>

#include "linux/line/LineWrapper.h"

namespace lnx {

class CachedLine : public LineWrapper {
 public:
  static constexpr std::size_t kGatherBytes = 512;

  explicit CachedLine(std::unique_ptr<pc::Line> inner) : LineWrapper(std::move(inner)) {}

  void send(std::string_view bytes) override {
    // The UART hands its bytes over one at a time: one byte is a store.
    if (bytes.size() == 1 && count_ < kGatherBytes) {
      gathered_[count_++] = bytes.front();
    } else {
      handDown();
      LineWrapper::send(bytes);
      statusKnown_ = false;
    }
  }
  void flush() override;
  uint8_t modemStatus() override {
    if (!statusKnown_) {
      status_ = LineWrapper::modemStatus();
      statusKnown_ = true;
    }
    return status_;
  }
  void setModemControl(uint8_t lines) override;
  void watch(PollSet& set) override;
  void ready(const PollSet& set) override;

 private:
  // What was gathered goes to the layers below.
  void handDown();

  std::array<char, kGatherBytes> gathered_;
  std::size_t count_ = 0;
  uint8_t status_ = 0;
  bool statusKnown_ = false;
};

} // namespace lnx
