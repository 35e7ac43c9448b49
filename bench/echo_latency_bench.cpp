// Echo latency of a caller's keystroke end to end: a loopback client writes one byte to
// the real door and waits until the door's echo has come back, against socat and a
// minimal C echo server echoing the same bytes on the same loopback. Batches of each
// take turns, so all three see the same machine. On tcp-listen and telnet-listen, paced
// (the default 115200 bps) and unpaced (,bps=0). Reported: median and p99 in
// microseconds of each, and the door's against socat's.
#include <benchmark/benchmark.h>

#include <vector>

#include "EchoPeers.h"

namespace {

using bench::Clock;

constexpr int kSamples = 2000;
constexpr int kBatch = 50;

// One round trip: write a byte, read until the echo's last byte. Microseconds.
double roundTrip(int fd, char sent, char echoEnd) {
  std::string seen;
  const auto start = Clock::now();
  if (write(fd, &sent, 1) != 1 || !bench::readUntilByte(fd, echoEnd, seen))
    throw std::runtime_error("no echo");
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

struct Series {
  std::vector<double> times;
  void report(benchmark::State& state, const std::string& name) const {
    state.counters[name + "_med_us"] = bench::percentile(times, 0.5);
    state.counters[name + "_p99_us"] = bench::percentile(times, 0.99);
  }
};

void BM_CallerKeystrokeEcho(benchmark::State& state) {
  const std::string kind = state.range(0) == 0 ? "tcp-listen" : "telnet-listen";
  const bool unpaced = state.range(1) != 0;
  state.SetLabel(kind + (unpaced ? ",bps=0" : ",115200"));
  bench::DoorProcess door(kind, unpaced ? ",bps=0" : "");
  const int caller = bench::connectLoopback(door.port());
  // The telnet offers and the chat screen come first.
  bench::drainUntilQuiet(caller, 300);
  bench::SocatEcho socat;
  bench::MinimalEcho minimal;
  const int relay = bench::connectLoopback(socat.port());
  const int plain = bench::connectLoopback(minimal.port());

  Series doorTimes, socatTimes, plainTimes;
  for (auto _ : state) {
    try {
      bool letter = true;
      for (int done = 0; done < kSamples; done += kBatch) {
        // A letter and then a backspace over it: the caller's pane never wraps or blanks,
        // so every keystroke is the plain echo (cursor position and the letter, or a blank).
        for (int i = 0; i < kBatch; ++i, letter = !letter)
          doorTimes.times.push_back(roundTrip(caller, letter ? 'a' : '\b', letter ? 'a' : ' '));
        for (int i = 0; i < kBatch; ++i)
          socatTimes.times.push_back(roundTrip(relay, 'a', 'a'));
        for (int i = 0; i < kBatch; ++i)
          plainTimes.times.push_back(roundTrip(plain, 'a', 'a'));
      }
    } catch (const std::exception& error) {
      state.SkipWithError(error.what());
      break;
    }
  }
  doorTimes.report(state, "door");
  socatTimes.report(state, "socat");
  plainTimes.report(state, "c_echo");
  const double socatMedian = bench::percentile(socatTimes.times, 0.5);
  if (socatMedian > 0)
    state.counters["med_vs_socat"] = bench::percentile(doorTimes.times, 0.5) / socatMedian;
  close(plain);
  close(relay);
  close(caller);
  door.process().stop(SIGTERM);
}
BENCHMARK(BM_CallerKeystrokeEcho)
    ->ArgNames({"telnet", "unpaced"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
