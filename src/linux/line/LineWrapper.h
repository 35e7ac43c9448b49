#pragma once
#include <memory>

#include "linux/line/LinuxLine.h"

namespace lnx {

// A line that wraps another and changes part of what it does: everything not overridden
// goes to the wrapped line. A wrapped line without descriptors (a test's peer) has
// nothing for the wait to watch.
class LineWrapper : public LinuxLine {
 public:
  explicit LineWrapper(std::unique_ptr<pc::Line> inner)
      : inner_(std::move(inner)), events_(dynamic_cast<LinuxLine*>(inner_.get())) {}

  std::optional<uint8_t> receive() override { return inner_->receive(); }
  bool hasReceived() const override { return inner_->hasReceived(); }
  std::size_t receivedCount() const override { return inner_->receivedCount(); }
  void send(std::string_view bytes) override { inner_->send(bytes); }
  void flush() override { inner_->flush(); }
  uint8_t modemStatus() override { return inner_->modemStatus(); }
  void setModemControl(uint8_t lines) override { inner_->setModemControl(lines); }
  uint32_t charactersPerSecond() const override { return inner_->charactersPerSecond(); }
  bool holdsBack() const override { return inner_->holdsBack(); }
  void watch(PollSet& set) override {
    if (events_)
      events_->watch(set);
  }
  void ready(const PollSet& set) override {
    if (events_)
      events_->ready(set);
  }
  std::optional<uint64_t> wakeAtMicroseconds() const override {
    return events_ ? events_->wakeAtMicroseconds() : std::nullopt;
  }

 protected:
  pc::Line& inner() { return *inner_; }
  // Closes the wrapped line before the wrapper's own last step (a settings restore).
  void releaseInner() {
    events_ = nullptr;
    inner_.reset();
  }
  const pc::Line& inner() const { return *inner_; }

 private:
  std::unique_ptr<pc::Line> inner_;
  LinuxLine* events_;
};

} // namespace lnx
