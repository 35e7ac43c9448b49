#pragma once
#include <memory>
#include <string>

#include "linux/line/LineWrapper.h"
#include "linux/layer/ReceiveBuffer.h"

namespace lnx {

// A line that first hands out bytes the caller typed before the door took the line
// (while its terminal was being asked for its character set), then the wrapped line's.
class TypeAheadLine : public LineWrapper {
 public:
  TypeAheadLine(std::unique_ptr<pc::Line> inner, std::string typed)
      : LineWrapper(std::move(inner)) {
    held.refill(std::move(typed));
  }

  std::optional<uint8_t> receive() override {
    return held.empty() ? LineWrapper::receive() : held.take();
  }
  bool hasReceived() const override { return !held.empty() || LineWrapper::hasReceived(); }
  std::size_t receivedCount() const override { return held.size() + LineWrapper::receivedCount(); }

 private:
  ReceiveBuffer held;
};

} // namespace lnx
