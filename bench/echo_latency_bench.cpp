// Echo latency of a caller's keystroke end to end: a loopback client writes one byte to
// the real door on a telnet line and waits until the door's echo has come back, against
// socat echoing the same bytes on loopback, measured in turns in the same iteration so
// both see the same machine. Reported: each median in microseconds and their ratio.
#include <benchmark/benchmark.h>

#include <spawn.h>

#include <algorithm>
#include <vector>

#include "DoorProcess.h"

extern char** environ;

namespace {

using bench::Clock;

double medianOf(std::vector<double> values) {
  if (values.empty())
    return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// socat echoing what it receives: the cost of the loopback round trip by itself.
class SocatEcho {
 public:
  SocatEcho() : port_(bench::freePort()) {
    std::vector<std::string> args{
        "socat", "TCP-LISTEN:" + std::to_string(port_) + ",bind=127.0.0.1,reuseaddr", "PIPE"};
    std::vector<char*> argv;
    for (std::string& arg : args)
      argv.push_back(arg.data());
    argv.push_back(nullptr);
    if (posix_spawnp(&pid_, "socat", nullptr, nullptr, argv.data(), environ) != 0) {
      throw std::runtime_error("cannot start socat");
    }
  }
  ~SocatEcho() {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  uint16_t port() const { return port_; }

 private:
  uint16_t port_;
  pid_t pid_ = -1;
};

// One round trip: write a byte, read until the echo's last byte. Microseconds.
double roundTrip(int fd, char sent, char echoEnd) {
  std::string seen;
  const auto start = Clock::now();
  if (write(fd, &sent, 1) != 1 || !bench::readUntilByte(fd, echoEnd, seen)) {
    throw std::runtime_error("no echo");
  }
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

void BM_CallerKeystrokeEcho(benchmark::State& state) {
  bench::DoorProcess door("telnet-listen");
  const int caller = bench::connectLoopback(door.port());
  // The telnet offers and the chat screen come first.
  bench::drainUntilQuiet(caller, 300);
  SocatEcho socat;
  const int relay = bench::connectLoopback(socat.port());

  std::vector<double> doorTimes;
  std::vector<double> socatTimes;
  bool letter = true;
  for (auto _ : state) {
    try {
      // A letter and then a backspace over it: the caller's pane never wraps or blanks, so
      // every keystroke is the plain echo (cursor position and the letter, or a blank).
      const char key = letter ? 'a' : '\b';
      doorTimes.push_back(roundTrip(caller, key, letter ? 'a' : ' '));
      socatTimes.push_back(roundTrip(relay, key, key));
      letter = !letter;
    } catch (const std::exception& error) {
      state.SkipWithError(error.what());
      break;
    }
  }
  const double doorMedian = medianOf(doorTimes);
  const double socatMedian = medianOf(socatTimes);
  state.counters["door_us"] = doorMedian;
  state.counters["socat_us"] = socatMedian;
  state.counters["ratio"] = socatMedian > 0 ? doorMedian / socatMedian : 0;
  close(relay);
  close(caller);
  door.process().stop(SIGTERM);
}
BENCHMARK(BM_CallerKeystrokeEcho)->Iterations(2000)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
