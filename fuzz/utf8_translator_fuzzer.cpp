// The caller's bytes through the UTF-8 line, cut into reads at arbitrary points: the
// joined translation must equal the translation of the whole, whatever the cuts, and
// every byte must come out once the line has gone quiet (nothing held back for good).
// The door's bytes, cut the same way, must also translate as the whole does.
//
// Input: one byte giving the number of cuts (up to 8), that many cut bytes, then the
// bytes themselves.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "linux/Utf8Line.h"
#include "linux/Utf8Translator.h"
#include "sim/CallerPeer.h"

namespace {

constexpr std::size_t kMaxCuts = 8;

std::vector<std::string_view> cutInto(std::string_view bytes, const uint8_t* cuts,
                                      std::size_t count) {
  std::vector<std::size_t> at;
  for (std::size_t i = 0; i < count; ++i) {
    at.push_back(bytes.empty() ? 0 : cuts[i] % (bytes.size() + 1));
  }
  std::sort(at.begin(), at.end());
  std::vector<std::string_view> parts;
  std::size_t from = 0;
  for (std::size_t to : at) {
    parts.push_back(bytes.substr(from, to - from));
    from = to;
  }
  parts.push_back(bytes.substr(from));
  return parts;
}

// Everything the line hands out now.
std::string drain(lnx::Utf8Line& line) {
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
  const uint8_t* cuts = data + 1;
  std::string_view bytes(reinterpret_cast<const char*>(data) + 1 + cutCount, size - 1 - cutCount);
  std::vector<std::string_view> parts = cutInto(bytes, cuts, cutCount);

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
  for (std::string_view part : parts) {
    peer->type(part);
    got += drain(line);
  }
  nowMs += lnx::Utf8Line::kUnfinishedCharacterMs;
  got += drain(line);
  if (got != expected || line.hasReceived()) {
    __builtin_trap();
  }

  // Door to caller: a sequence split across sends stays whole.
  lnx::Utf8Translator doorWhole;
  lnx::Utf8Translator doorParts;
  std::string sent;
  for (std::string_view part : parts) {
    sent += doorParts.toCaller(part);
  }
  if (sent != doorWhole.toCaller(bytes)) {
    __builtin_trap();
  }
  return 0;
}
