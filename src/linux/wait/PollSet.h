#pragma once
#include <poll.h>

#include <cstddef>
#include <vector>

namespace lnx {

// The descriptors of one wait, gathered from everything that takes part in it, and what
// poll() said about each. Kept from wait to wait to spare an allocation.
class PollSet {
 public:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  void clear() { fds_.clear(); }
  // Watches fd for events; the index reads its result back. A negative fd is not added.
  std::size_t add(int fd, short events) {
    if (fd < 0)
      return kNone;
    fds_.push_back({fd, events, 0});
    return fds_.size() - 1;
  }
  short revents(std::size_t index) const { return index < fds_.size() ? fds_[index].revents : 0; }
  bool empty() const { return fds_.empty(); }
  pollfd* data() { return fds_.data(); }
  // The descriptors themselves, for a party that keeps its own indexes into them.
  std::vector<pollfd>& descriptors() { return fds_; }
  const std::vector<pollfd>& descriptors() const { return fds_; }
  std::size_t size() const { return fds_.size(); }
  void clearResults() {
    for (pollfd& fd : fds_)
      fd.revents = 0;
  }

 private:
  std::vector<pollfd> fds_;
};

} // namespace lnx
