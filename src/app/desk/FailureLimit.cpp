/*
 * Keeps a bucket of permitted failures for each address, filled again as time passes. A caller
 * asks allowed() first and reports a wrong token with failed(); asking takes nothing from the
 * bucket.
 */
#include "app/desk/FailureLimit.h"

#include <algorithm>

namespace lnx::desk {

FailureLimit::Bucket& FailureLimit::bucket(const std::string& address, uint64_t now) {
  auto found = buckets_.find(address);
  if (found == buckets_.end()) {
    if (buckets_.size() >= kMostAddresses) {
      // The entry with the earliest update time makes room for the new one.
      auto oldest = std::min_element(buckets_.begin(), buckets_.end(),
                                     [](auto& a, auto& b) { return a.second.at < b.second.at; });
      buckets_.erase(oldest);
    }
    found = buckets_.emplace(address, Bucket{kBurst, now}).first;
  }
  Bucket& b = found->second;
  // An earlier now is passed over, as the unsigned difference would wrap. With 0 left, 25000 ms
  // later 2.5 are left, so two more failures fit.
  if (now > b.at) {
    b.left = std::min(kBurst, b.left + static_cast<double>(now - b.at) / kRefillMs);
    b.at = now;
  }
  return b;
}

bool FailureLimit::allowed(const std::string& address, uint64_t now) {
  return bucket(address, now).left >= 1;
}

void FailureLimit::failed(const std::string& address, uint64_t now) {
  Bucket& b = bucket(address, now);
  b.left = std::max(0.0, b.left - 1);
}

} // namespace lnx::desk
