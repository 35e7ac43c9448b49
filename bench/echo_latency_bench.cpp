// Echo latency of a caller's keystroke end to end: a loopback client writes one byte to
// the real door and waits until the door's echo has come back, against socat and a
// minimal C echo server echoing the same bytes on the same loopback. Batches of each
// take turns, so all three see the same machine. On tcp-listen and telnet-listen, paced
// (the default 115200 bps) and unpaced (,bps=0). Reported: median and p99 in
// microseconds of each, and the door's against socat's; with the sysop's console on the
// door's terminal (a pty the bench drains) and with none.
//
// BM_SysopScreenLatency: keys at typing pace (50-150 ms apart) both ways between the caller
// and the sysop's screen, on the door's own terminal and through `gm_dt10 attach`: a
// caller's key until the sysop's terminal has been sent it, a sysop's key until the caller
// has it, and the caller's own echo of its key. Beside them, socat's and the C echo's round trips
// at the same pace.
#include <benchmark/benchmark.h>

#include <optional>
#include <random>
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

// A key written on one descriptor until the other has been sent a byte equal to it.
// Microseconds.
double keyToScreen(int from, char key, int to, char shown) {
  std::string seen;
  const auto start = Clock::now();
  if (write(from, &key, 1) != 1 || !bench::readUntilContains(to, shown, seen))
    throw std::runtime_error("the key " + std::to_string(key) + " did not show, seen: " + seen);
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

// A caller's key until the sysop's terminal and the caller have each been sent it (the
// caller's own echo): microseconds, the sysop's and the caller's.
std::pair<double, double> callerKeyToBoth(int caller, char key, int sysop, char shown) {
  const auto start = Clock::now();
  if (write(caller, &key, 1) != 1)
    throw std::runtime_error("the caller cannot type");
  std::string seen[2];
  double took[2] = {-1, -1};
  const int ends[2] = {sysop, caller};
  while (took[0] < 0 || took[1] < 0) {
    pollfd ready[2] = {{ends[0], POLLIN, 0}, {ends[1], POLLIN, 0}};
    if (poll(ready, 2, 2000) <= 0)
      throw std::runtime_error("the caller's key did not show");
    for (int i = 0; i < 2; ++i) {
      if ((ready[i].revents & POLLIN) == 0)
        continue;
      char chunk[4096];
      const ssize_t count = read(ends[i], chunk, sizeof chunk);
      if (count <= 0)
        throw std::runtime_error("an end closed");
      seen[i].append(chunk, static_cast<std::size_t>(count));
      if (took[i] < 0 && seen[i].find(shown) != std::string::npos)
        took[i] = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
    }
  }
  return {took[0], took[1]};
}

struct Series {
  std::vector<double> times;
  void report(benchmark::State& state, const std::string& name) const {
    state.counters[name + "_med_us"] = bench::percentile(times, 0.5);
    state.counters[name + "_p90_us"] = bench::percentile(times, 0.9);
    state.counters[name + "_p99_us"] = bench::percentile(times, 0.99);
  }
};

void BM_CallerKeystrokeEcho(benchmark::State& state) {
  const std::string kind = state.range(0) == 0 ? "tcp-listen" : "telnet-listen";
  const bool unpaced = state.range(1) != 0;
  const bool console = state.range(2) == 0;
  state.SetLabel(kind + (unpaced ? ",bps=0" : ",115200") + (console ? " tty" : " none"));
  bench::DoorProcess door(kind, unpaced ? ",bps=0" : "", console ? "" : "none");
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
    ->ArgNames({"telnet", "unpaced", "noconsole"})
    ->ArgsProduct({{0, 1}, {0, 1}, {0, 1}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

constexpr int kPacedRounds = 100;

// Typing pace: a pause of 50 to 150 ms, through which both ends are read and dropped.
void pause(std::mt19937& random, int sysop, int caller) {
  const auto until =
      Clock::now() + std::chrono::milliseconds(std::uniform_int_distribution(50, 150)(random));
  char chunk[4096];
  while (Clock::now() < until) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
    pollfd ends[2] = {{sysop, POLLIN, 0}, {caller, POLLIN, 0}};
    if (poll(ends, 2, static_cast<int>(std::max<long>(left, 1))) <= 0)
      continue;
    for (const pollfd& end : ends) {
      if ((end.revents & POLLIN) != 0 && read(end.fd, chunk, sizeof chunk) <= 0)
        throw std::runtime_error("an end closed");
    }
  }
}

// The console's socket in a directory of the bench's own, as the door requires.
std::string attachSocketPath() {
  std::string directory = (bench::fs::temp_directory_path() / "gm_dt10_attach_XXXXXX").string();
  if (mkdtemp(directory.data()) == nullptr)
    throw std::runtime_error("mkdtemp failed");
  return directory + "/node%n.sock";
}

void BM_SysopScreenLatency(benchmark::State& state) {
  const bool attached = state.range(0) != 0;
  state.SetLabel(attached ? "gm_dt10 attach" : "door's terminal");
  const std::string socketPath = attachSocketPath();
  bench::DoorProcess door("tcp-listen", "", attached ? "unix:" + socketPath : "", !attached);
  const int caller = bench::connectLoopback(door.port());
  std::optional<bench::PtyChild> client;
  if (attached)
    client.emplace(
        std::vector<std::string>{
            bench::doorBinary(), "attach",
            (bench::fs::path(socketPath).parent_path() / "node1.sock").string()},
        door.directory(), true);
  const int sysop = attached ? client->master() : door.process().master();
  bench::SocatEcho socat;
  bench::MinimalEcho minimal;
  const int relay = bench::connectLoopback(socat.port());
  const int plain = bench::connectLoopback(minimal.port());
  std::mt19937 random(23);

  Series toSysop, callerEcho, toCaller, socatTimes, plainTimes;
  for (auto _ : state) {
    try {
      // The telnet offers, the chat screen and the first frame come first.
      for (int quiet = 0; quiet < 3; ++quiet)
        pause(random, sysop, caller);
      bool letter = true;
      for (int round = 0; round < kPacedRounds; ++round, letter = !letter) {
        // A letter, then a backspace over it: the panes never wrap or blank.
        pause(random, sysop, caller);
        const auto [sysopSaw, callerSaw] =
            callerKeyToBoth(caller, letter ? 'a' : '\b', sysop, letter ? 'a' : ' ');
        toSysop.times.push_back(sysopSaw);
        callerEcho.times.push_back(callerSaw);
        pause(random, sysop, caller);
        toCaller.times.push_back(
            keyToScreen(sysop, letter ? 'x' : '\x7f', caller, letter ? 'x' : ' '));
        pause(random, sysop, caller);
        socatTimes.times.push_back(roundTrip(relay, 'a', 'a'));
        pause(random, sysop, caller);
        plainTimes.times.push_back(roundTrip(plain, 'a', 'a'));
      }
    } catch (const std::exception& error) {
      state.SkipWithError(error.what());
      break;
    }
  }
  toSysop.report(state, "caller_to_sysop");
  callerEcho.report(state, "caller_echo");
  toCaller.report(state, "sysop_to_caller");
  socatTimes.report(state, "socat");
  plainTimes.report(state, "c_echo");
  close(plain);
  close(relay);
  if (client)
    client->stop(SIGTERM);
  close(caller);
  door.process().stop(SIGTERM);
  std::error_code ignored;
  bench::fs::remove_all(bench::fs::path(socketPath).parent_path(), ignored);
}
BENCHMARK(BM_SysopScreenLatency)
    ->ArgName("attached")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
