// Cost of cleaning the caller's keys on a line: bytes through the key-cleaning line from
// a caller peer, for typed text and for text full of key sequences, against the same
// bytes taken straight from the peer (the ",rawkeys" path).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "linux/layer/CallerKeysLine.h"
#include "sim/CallerPeer.h"

namespace {

std::string typedText(bool withKeys) {
  std::string chunk = "the quick brown fox jumps over the lazy dog\r\n";
  if (withKeys)
    chunk += "\x1b[A\x1b[1;5C\x1bOP\x1b[15~\x7f";
  std::string text;
  while (text.size() < 4096)
    text += chunk;
  return text;
}

template <typename Line> int64_t drain(Line& line) {
  int64_t count = 0;
  while (std::optional<uint8_t> byte = line.receive()) {
    benchmark::DoNotOptimize(*byte);
    ++count;
  }
  return count;
}

void BM_CleanedKeys(benchmark::State& state) {
  const std::string text = typedText(state.range(0) != 0);
  auto* peer = new sim::CallerPeer;
  lnx::CallerKeysLine line{std::unique_ptr<pc::Line>(peer)}; // the real clock, as in use
  for (auto _ : state) {
    peer->type(text);
    drain(line);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_CleanedKeys)->ArgName("sequences")->Arg(0)->Arg(1);

void BM_RawKeys(benchmark::State& state) {
  const std::string text = typedText(state.range(0) != 0);
  sim::CallerPeer peer;
  for (auto _ : state) {
    peer.type(text);
    drain(peer);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_RawKeys)->ArgName("sequences")->Arg(0)->Arg(1);

} // namespace

BENCHMARK_MAIN();
