// The caller's keys through the key-cleaning line, cut into reads at arbitrary points and
// with pauses between some reads: the joined output must equal the cleaning of the same
// reads at the same moments done in one cleaner fed read by read, and, with no pauses,
// the cleaning of the whole at once; nothing may stay held once the line is quiet.
//
// Input: as fuzz/support/CutReads.h reads it, pauses included.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "linux/layer/CallerKeyCleaner.h"
#include "linux/layer/CallerKeysLine.h"
#include "sim/CallerPeer.h"
#include "support/CutReads.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::optional<fuzz::CutInput> input = fuzz::cutReads(data, size);
  if (!input) {
    return 0;
  }
  const std::string_view bytes = input->bytes;
  constexpr uint64_t kPause = lnx::CallerKeyCleaner::kPauseMs;

  // The reference: one cleaner fed each read whole, at the read's moment.
  lnx::CallerKeyCleaner reference;
  std::string expected;
  uint64_t nowMs = 0;
  bool anyPause = false;
  for (const fuzz::Read& part : input->reads) {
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
  for (const fuzz::Read& part : input->reads) {
    lineNowMs += part.pauseBefore ? kPause : 0;
    peer->type(part.bytes);
    got += fuzz::drain(line);
  }
  lineNowMs += kPause;
  got += fuzz::drain(line);
  if (got != expected || line.hasReceived() || got.size() > bytes.size()) {
    __builtin_trap();
  }
  return 0;
}
