#include "linux/layer/CachedLine.h"

namespace lnx {

void CachedLine::flush() {
  handDown();
  LineWrapper::flush();
  // A write may have found the peer gone.
  statusKnown_ = false;
}

void CachedLine::setModemControl(uint8_t lines) {
  handDown();
  LineWrapper::setModemControl(lines);
  statusKnown_ = false;
}

void CachedLine::watch(PollSet& set) {
  handDown();
  LineWrapper::watch(set);
}

void CachedLine::ready(const PollSet& set) {
  LineWrapper::ready(set);
  statusKnown_ = false;
}

void CachedLine::handDown() {
  if (count_ == 0)
    return;
  LineWrapper::send({gathered_.data(), count_});
  count_ = 0;
  // Queuing may have reached the stream's bound and found the peer gone.
  statusKnown_ = false;
}

} // namespace lnx
