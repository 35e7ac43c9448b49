// The caller's keys through the key-cleaning line, cut into reads at arbitrary points and
// with pauses between some reads: the joined output must equal the cleaning of the same
// reads at the same moments done in one cleaner fed read by read, and, with no pauses,
// the cleaning of the whole at once; nothing may stay held once the line is quiet.
//
// Input: one byte giving the number of cuts (up to 8), that many cut bytes (bit 7 set: a
// pause before that part), then the bytes themselves.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "linux/CallerKeyCleaner.h"
#include "linux/CallerKeysLine.h"
#include "sim/CallerPeer.h"

namespace {

constexpr std::size_t kMaxCuts = 8;

struct Part {
  std::string_view bytes;
  bool pauseBefore = false;
};

std::vector<Part> cutInto(std::string_view bytes, const uint8_t* cuts, std::size_t count) {
  std::vector<std::pair<std::size_t, bool>> at;
  for (std::size_t i = 0; i < count; ++i) {
    at.emplace_back(bytes.empty() ? 0 : (cuts[i] & 0x7F) % (bytes.size() + 1),
                    (cuts[i] & 0x80) != 0);
  }
  std::sort(at.begin(), at.end());
  std::vector<Part> parts;
  std::size_t from = 0;
  bool pause = false;
  for (auto [to, pauseNext] : at) {
    parts.push_back({bytes.substr(from, to - from), pause});
    from = to;
    pause = pauseNext;
  }
  parts.push_back({bytes.substr(from), pause});
  return parts;
}

std::string drain(lnx::CallerKeysLine& line) {
  std::string out;
  while (std::optional<uint8_t> byte = line.receive()) {
    out += static_cast<char>(*byte);
  }
  return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) {
    return 0;
  }
  std::size_t cutCount = std::min<std::size_t>(data[0] % (kMaxCuts + 1), size - 1);
  std::string_view bytes(reinterpret_cast<const char*>(data) + 1 + cutCount, size - 1 - cutCount);
  std::vector<Part> parts = cutInto(bytes, data + 1, cutCount);
  constexpr uint64_t kPause = lnx::CallerKeyCleaner::kPauseMs;

  // The reference: one cleaner fed each read whole, at the read's moment.
  lnx::CallerKeyCleaner reference;
  std::string expected;
  uint64_t nowMs = 0;
  bool anyPause = false;
  for (const Part& part : parts) {
    nowMs += part.pauseBefore ? kPause : 0;
    anyPause |= part.pauseBefore;
    expected += reference.feed(part.bytes, nowMs);
  }
  nowMs += kPause;
  expected += reference.poll(nowMs);

  // Without pauses, reads cut anywhere clean as the whole does.
  if (!anyPause) {
    lnx::CallerKeyCleaner whole;
    std::string once = whole.feed(bytes, 0);
    once += whole.poll(kPause);
    if (once != expected) {
      __builtin_trap();
    }
  }

  // The line, byte by byte from the peer, drained after every read.
  auto* peer = new sim::CallerPeer;
  uint64_t lineNowMs = 0;
  lnx::CallerKeysLine line(std::unique_ptr<pc::Line>(peer), [&lineNowMs] { return lineNowMs; });
  std::string got;
  for (const Part& part : parts) {
    lineNowMs += part.pauseBefore ? kPause : 0;
    peer->type(part.bytes);
    got += drain(line);
  }
  lineNowMs += kPause;
  got += drain(line);
  if (got != expected || line.hasReceived() || got.size() > bytes.size()) {
    __builtin_trap();
  }
  return 0;
}
