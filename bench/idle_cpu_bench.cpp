// An idle chat: the real door with a caller connected and nobody typing for 30 seconds,
// against `sleep 30` started beside it. Reported: the door's wake-ups per second and its
// share of one core over the idle seconds, and sleep's wake-ups and processor time.
// Not a test: it takes half a minute and measures, it does not check.
#include <benchmark/benchmark.h>

#include "EchoPeers.h"

namespace {

constexpr int kIdleSeconds = 30;

void BM_IdleChat(benchmark::State& state) {
  const std::string kind = state.range(0) == 0 ? "tcp-listen" : "telnet-listen";
  state.SetLabel(kind);
  for (auto _ : state) {
    bench::DoorProcess door(kind);
    const pid_t pid = door.process().pid();
    const int caller = bench::connectLoopback(door.port());
    bench::drainUntilQuiet(caller, 300);
    bench::PtyChild sleeper({"sleep", std::to_string(kIdleSeconds)}, ".");

    const double cpuStart = bench::processorSeconds(pid);
    const long wakeStart = bench::wakeUps(pid);
    // The caller reads whatever comes during the idle time (nothing should).
    const auto end = bench::Clock::now() + std::chrono::seconds(kIdleSeconds);
    while (bench::Clock::now() < end) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(end - bench::Clock::now());
      bench::drainUntilQuiet(caller, static_cast<int>(std::max<long>(1, left.count())));
    }
    const double cpu = bench::processorSeconds(pid) - cpuStart;
    const long wakes = bench::wakeUps(pid) - wakeStart;
    const long sleepWakes = bench::wakeUps(sleeper.pid());
    const double sleepTotal = sleeper.end();
    close(caller);
    door.process().stop(SIGTERM);
    state.counters["door_wakeups_per_s"] = static_cast<double>(wakes) / kIdleSeconds;
    state.counters["door_core_pct"] = cpu / kIdleSeconds * 100;
    state.counters["door_cpu_ms"] = cpu * 1000;
    state.counters["sleep_wakeups"] = static_cast<double>(sleepWakes);
    state.counters["sleep_total_cpu_ms"] = sleepTotal * 1000;
  }
}
BENCHMARK(BM_IdleChat)
    ->ArgName("telnet")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
