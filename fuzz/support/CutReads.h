#pragma once
// The caller's bytes cut into reads at points the input chooses, as a socket may hand
// them over, and a line drained of what it hands out.
//
// Input: one byte giving the number of cuts (up to kMaxCuts), that many cut bytes (low
// seven bits: where; bit 7: a pause before that read, for targets that keep time), then
// the bytes themselves.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pc/Line.h"

namespace fuzz {

constexpr std::size_t kMaxCuts = 8;

struct Read {
  std::string_view bytes;
  bool pauseBefore = false;
};

struct CutInput {
  std::string_view bytes; // all of them, uncut
  std::vector<Read> reads;
};

// Nothing when the input is empty.
inline std::optional<CutInput> cutReads(const uint8_t* data, std::size_t size) {
  if (size == 0)
    return std::nullopt;
  const std::size_t cutCount = std::min<std::size_t>(data[0] % (kMaxCuts + 1), size - 1);
  const uint8_t* cuts = data + 1;
  CutInput input;
  input.bytes =
      std::string_view(reinterpret_cast<const char*>(data) + 1 + cutCount, size - 1 - cutCount);
  std::vector<std::pair<std::size_t, bool>> at;
  for (std::size_t i = 0; i < cutCount; ++i) {
    at.emplace_back(input.bytes.empty() ? 0 : (cuts[i] & 0x7F) % (input.bytes.size() + 1),
                    (cuts[i] & 0x80) != 0);
  }
  std::sort(at.begin(), at.end());
  std::size_t from = 0;
  bool pause = false;
  for (auto [to, pauseNext] : at) {
    input.reads.push_back({input.bytes.substr(from, to - from), pause});
    from = to;
    pause = pauseNext;
  }
  input.reads.push_back({input.bytes.substr(from), pause});
  return input;
}

// Everything the line hands out now.
inline std::string drain(pc::Line& line) {
  std::string out;
  while (std::optional<uint8_t> byte = line.receive())
    out += static_cast<char>(*byte);
  return out;
}

} // namespace fuzz
