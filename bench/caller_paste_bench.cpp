// A caller pastes a long text into the real door: 1 MiB on an unpaced line (,bps=0) and
// 256 KiB at the default 115200 bps, lines of 60 digits and a CR (no word wraps, so the
// echo, its escape sequences taken out, carries each digit exactly once). The client
// writes as fast as the door's socket takes it and reads the echo meanwhile. Reported:
// digits lost (0 when the echo is the paste, in order), the door's processor use during
// the paste as a share of one core, the rate, and the door's resident memory after it.
// Not a test: it measures, it does not check.
#include <benchmark/benchmark.h>

#include "EchoPeers.h"

namespace {

constexpr size_t kLineDigits = 60;

std::string pasteOf(size_t bytes) {
  std::string text;
  while (text.size() < bytes) {
    for (size_t i = 0; i < kLineDigits && text.size() < bytes; ++i)
      text += static_cast<char>('0' + (text.size() % 10));
    text += '\r';
  }
  return text;
}

std::string digitsOf(std::string_view bytes) {
  std::string digits;
  for (char c : bench::withoutEscapes(bytes)) {
    if (c >= '0' && c <= '9')
      digits += c;
  }
  return digits;
}

// Writes the paste while reading what comes back; then reads until the echo has as many
// digits as the paste, or the line has been quiet for quietMs.
std::string pasteAndRead(int fd, const std::string& paste, size_t wantedDigits, int quietMs) {
  std::string echo;
  size_t written = 0;
  size_t digitsSeen = 0;
  size_t scannedUpTo = 0;
  char chunk[65536];
  for (;;) {
    pollfd watch{fd, static_cast<short>(POLLIN | (written < paste.size() ? POLLOUT : 0)), 0};
    if (poll(&watch, 1, quietMs) <= 0)
      break;
    if (watch.revents & POLLOUT) {
      const ssize_t sent =
          send(fd, paste.data() + written, paste.size() - written, MSG_DONTWAIT | MSG_NOSIGNAL);
      if (sent > 0)
        written += static_cast<size_t>(sent);
    }
    if (watch.revents & (POLLIN | POLLHUP)) {
      const ssize_t count = read(fd, chunk, sizeof chunk);
      if (count <= 0)
        break;
      echo.append(chunk, static_cast<size_t>(count));
      // A rough count to know when to stop; the exact one is taken at the end.
      for (; scannedUpTo < echo.size(); ++scannedUpTo)
        digitsSeen += echo[scannedUpTo] >= '0' && echo[scannedUpTo] <= '9';
      if (written == paste.size() && digitsOf(echo).size() >= wantedDigits &&
          digitsSeen >= wantedDigits)
        break;
    }
  }
  return echo;
}

void BM_CallerPaste(benchmark::State& state) {
  const std::string kind = state.range(0) == 0 ? "tcp-listen" : "telnet-listen";
  const bool unpaced = state.range(1) != 0;
  const size_t bytes = unpaced ? size_t{1} << 20 : size_t{256} << 10;
  state.SetLabel(kind + (unpaced ? ",bps=0 1 MiB" : ",115200 256 KiB"));
  for (auto _ : state) {
    bench::DoorProcess door(kind, unpaced ? ",bps=0" : "");
    const pid_t pid = door.process().pid();
    const int caller = bench::connectLoopback(door.port());
    bench::drainUntilQuiet(caller, 300);

    const std::string paste = pasteOf(bytes);
    const std::string wanted = digitsOf(paste);
    const double cpuBefore = bench::processorSeconds(pid);
    const auto start = bench::Clock::now();
    const std::string echo = pasteAndRead(caller, paste, wanted.size(), 3000);
    const double seconds = std::chrono::duration<double>(bench::Clock::now() - start).count();
    const double cpu = bench::processorSeconds(pid) - cpuBefore;
    const std::string got = digitsOf(echo);

    state.counters["pasted_digits"] = static_cast<double>(wanted.size());
    state.counters["lost_digits"] =
        static_cast<double>(wanted.size() > got.size() ? wanted.size() - got.size() : 0);
    state.counters["in_order"] = got == wanted ? 1 : 0;
    state.counters["seconds"] = seconds;
    state.counters["KB_per_s"] = static_cast<double>(bytes) / 1024 / seconds;
    state.counters["core_pct"] = cpu / seconds * 100;
    state.counters["rss_kB"] = static_cast<double>(bench::statusField(pid, "VmRSS"));
    close(caller);
    door.process().stop(SIGTERM);
  }
}
BENCHMARK(BM_CallerPaste)
    ->ArgNames({"telnet", "unpaced"})
    ->ArgsProduct({{0, 1}, {1, 0}})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
