// The caller's bytes through the UTF-8 line, cut into reads at arbitrary points: the
// joined translation must equal the translation of the whole, whatever the cuts, and
// every byte must come out once the line has gone quiet (nothing held back for good).
// The door's bytes, cut the same way, must also translate as the whole does.
//
// Input: as fuzz/support/CutReads.h reads it (no pauses here: bit 7 is not used).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "linux/layer/Utf8Line.h"
#include "linux/text/Utf8Translator.h"
#include "sim/CallerPeer.h"
#include "support/CutReads.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::optional<fuzz::CutInput> input = fuzz::cutReads(data, size);
  if (!input) {
    return 0;
  }
  const std::string_view bytes = input->bytes;

  // Caller to door, one-shot, with an unfinished character at the end given up.
  lnx::Utf8Translator whole;
  std::string expected = whole.fromCaller(bytes);
  expected += whole.endCharacter();

  // Caller to door through the line, read after read, quiet only at the end.
  auto* peer = new sim::CallerPeer;
  uint64_t nowMs = 0;
  lnx::Utf8Line line(std::unique_ptr<pc::Line>(peer), lnx::Utf8Translator(),
                     [&nowMs] { return nowMs; });
  std::string got;
  for (const fuzz::Read& part : input->reads) {
    peer->type(part.bytes);
    got += fuzz::drain(line);
  }
  nowMs += lnx::Utf8Line::kUnfinishedCharacterMs;
  got += fuzz::drain(line);
  if (got != expected || line.hasReceived()) {
    __builtin_trap();
  }

  // Door to caller: a sequence split across sends stays whole.
  lnx::Utf8Translator doorWhole;
  lnx::Utf8Translator doorParts;
  std::string sent;
  for (const fuzz::Read& part : input->reads) {
    sent += doorParts.toCaller(part.bytes);
  }
  if (sent != doorWhole.toCaller(bytes)) {
    __builtin_trap();
  }
  return 0;
}
