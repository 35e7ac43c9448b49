// Processor use of an idle chat: the real door with a caller connected and nobody typing
// for ten seconds, against `sleep 10` started beside it. Reported: the door's processor
// seconds over its whole run (start-up, ten idle seconds, end) and over the idle seconds
// alone, sleep's over its whole run, and the ratio of the two whole runs.
// Not a test: it takes ten seconds and measures, it does not check.
#include <benchmark/benchmark.h>

#include "DoorProcess.h"

namespace {

constexpr int kIdleSeconds = 10;

// utime + stime of a running process, in seconds (clock-tick resolution).
double processorSecondsSoFar(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  std::istringstream fields(line.substr(line.rfind(')') + 2));
  std::string field;
  long ticks = 0;
  for (int index = 3; fields >> field; ++index) {
    if (index == 14 || index == 15)
      ticks += std::stol(field); // utime, stime
    if (index == 15)
      break;
  }
  return static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

void BM_IdleChatProcessorUse(benchmark::State& state) {
  for (auto _ : state) {
    bench::DoorProcess door("telnet-listen");
    const int caller = bench::connectLoopback(door.port());
    bench::drainUntilQuiet(caller, 300);
    bench::PtyChild sleeper({"sleep", std::to_string(kIdleSeconds)}, ".");

    const double idleStart = processorSecondsSoFar(door.process().pid());
    // The caller reads whatever comes during the idle time (nothing should).
    const auto end = bench::Clock::now() + std::chrono::seconds(kIdleSeconds);
    while (bench::Clock::now() < end) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(end - bench::Clock::now());
      bench::drainUntilQuiet(caller, static_cast<int>(std::max<long>(1, left.count())));
    }
    const double idle = processorSecondsSoFar(door.process().pid()) - idleStart;
    const double doorTotal = door.process().stop(SIGTERM);
    const double sleepTotal = sleeper.end();
    close(caller);
    state.counters["door_idle_ms"] = idle * 1000;
    state.counters["door_total_ms"] = doorTotal * 1000;
    state.counters["sleep_total_ms"] = sleepTotal * 1000;
    state.counters["door_idle_core_pct"] = idle / kIdleSeconds * 100;
    state.counters["ratio"] = sleepTotal > 0 ? doorTotal / sleepTotal : 0;
  }
}
BENCHMARK(BM_IdleChatProcessorUse)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
