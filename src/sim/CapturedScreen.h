#pragma once
#include <functional>
#include <string>
#include <string_view>

#include "pc/TextSink.h"

namespace sim {

// A screen that keeps every byte written to it, in order.
class CapturedScreen : public pc::TextSink {
 public:
  void write(std::string_view bytes) override {
    if (observer_)
      observer_(bytes);
    bytes_.append(bytes);
  }
  // Shown every write as it comes, one call per write.
  void setObserver(std::function<void(std::string_view)> observer) {
    observer_ = std::move(observer);
  }
  const std::string& bytes() const { return bytes_; }
  void clear() { bytes_.clear(); }

 private:
  std::string bytes_;
  std::function<void(std::string_view)> observer_;
};

} // namespace sim
