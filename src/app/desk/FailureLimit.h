// Wrong tokens are rate-limited: each address may fail kBurst times at once, then one more
// every kRefillMs; past that it is refused without its token being looked at. The
// addresses kept are bounded (the oldest entry goes first).
#pragma once
#include <cstdint>
#include <map>
#include <string>

namespace lnx::desk {

class FailureLimit {
 public:
  static constexpr double kBurst = 5;
  static constexpr uint64_t kRefillMs = 10'000;
  static constexpr std::size_t kMostAddresses = 1024;

  // now: steady clock, milliseconds.
  bool allowed(const std::string& address, uint64_t now);
  void failed(const std::string& address, uint64_t now);

 private:
  struct Bucket {
    double left = kBurst;
    uint64_t at = 0;
  };
  Bucket& bucket(const std::string& address, uint64_t now);

  std::map<std::string, Bucket> buckets_;
};

} // namespace lnx::desk
