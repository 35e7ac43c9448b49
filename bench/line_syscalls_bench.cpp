// What a caller's keystroke and the chat screen cost in system calls: strace -f -c on the
// real door while a loopback caller draws the chat screen (from the connect until the
// line is quiet) and then types 1000 keys, each sent once the last echo is back. The
// line's sends are the door's sendto calls (the sysop's terminal is written with write).
// Reported: calls per keystroke (all, sends, reads, waits) and the screen's sends.
// Not a test: it measures, it does not check.
#include <benchmark/benchmark.h>

#include "EchoPeers.h"

namespace {

constexpr int kKeystrokes = 1000;

long count(const std::map<std::string, long>& calls, std::initializer_list<const char*> names) {
  long sum = 0;
  for (const char* name : names) {
    if (const auto found = calls.find(name); found != calls.end())
      sum += found->second;
  }
  return sum;
}

void BM_LineSystemCalls(benchmark::State& state) {
  const std::string kind = state.range(0) == 0 ? "tcp-listen" : "telnet-listen";
  const bool unpaced = state.range(1) != 0;
  state.SetLabel(kind + (unpaced ? ",bps=0" : ",115200"));
  for (auto _ : state) {
    bench::DoorProcess door(kind, unpaced ? ",bps=0" : "");
    const pid_t pid = door.process().pid();

    bench::SyscallCount screenTrace(pid);
    const int caller = bench::connectLoopback(door.port());
    bench::drainUntilQuiet(caller, 500);
    const auto screen = screenTrace.stop();

    bench::SyscallCount typingTrace(pid);
    bool letter = true;
    for (int i = 0; i < kKeystrokes; ++i, letter = !letter) {
      const char key = letter ? 'a' : '\b';
      std::string seen;
      if (write(caller, &key, 1) != 1 || !bench::readUntilByte(caller, letter ? 'a' : ' ', seen)) {
        state.SkipWithError("no echo");
        break;
      }
    }
    const auto typing = typingTrace.stop();
    close(caller);
    door.process().stop(SIGTERM);

    const double keys = kKeystrokes;
    state.counters["calls_per_key"] =
        static_cast<double>(bench::SyscallCount::total(typing)) / keys;
    state.counters["sends_per_key"] =
        static_cast<double>(count(typing, {"sendto", "sendmsg"})) / keys;
    state.counters["reads_per_key"] =
        static_cast<double>(count(typing, {"read", "recvfrom"})) / keys;
    state.counters["waits_per_key"] =
        static_cast<double>(count(typing, {"poll", "ppoll", "epoll_wait", "select"})) / keys;
    state.counters["screen_sends"] = static_cast<double>(count(screen, {"sendto", "sendmsg"}));
    state.counters["screen_reads"] = static_cast<double>(count(screen, {"read", "recvfrom"}));
  }
}
BENCHMARK(BM_LineSystemCalls)
    ->ArgNames({"telnet", "unpaced"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
