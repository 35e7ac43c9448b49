#pragma once
#include <string>
#include <string_view>

#include "pc/TextSink.h"

namespace sim {

// A screen that keeps every byte written to it, in order.
class CapturedScreen : public pc::TextSink {
 public:
  void write(std::string_view bytes) override { bytes_.append(bytes); }
  const std::string& bytes() const { return bytes_; }
  void clear() { bytes_.clear(); }

 private:
  std::string bytes_;
};

} // namespace sim
