#pragma once

namespace pc {

// A device that keeps what it knows of its line (whether bytes wait there, its speed)
// between looks, so that an instruction boundary does not have to ask the line again.
// The line's back-end tells it when that may have changed.
class LineWatcher {
 public:
  virtual ~LineWatcher() = default;
  virtual void lineChanged() = 0;
};

} // namespace pc
