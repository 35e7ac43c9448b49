// A caller pastes a long text into the real door: 1 MiB on an unpaced line (,bps=0) and
// 256 KiB at the default 115200 bps, lines of 40 digits and a CR (no word wraps). The
// client writes as fast as the door's socket takes it and reads the echo meanwhile.
// Reported: digits lost (those the echo does not carry in their order), the door's
// processor use during the paste as a share of one core, the rate, and the door's
// resident memory after it; beside it, the same paste through socat and a minimal C echo
// server (their processor share and memory). Not a test: it measures, it does not check.
#include <benchmark/benchmark.h>

#include "EchoPeers.h"

namespace {

constexpr size_t kLineDigits = 40;
constexpr int kQuietMs = 3000;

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
  for (char c : bytes) {
    if (c >= '0' && c <= '9')
      digits += c;
  }
  return digits;
}

// How many of the pasted digits the door's echo carries in their order, escape sequences
// (ESC [ ... final byte) taken out, fed chunk by chunk. The echo may carry more digits
// than were pasted (the pane's own redraws), never fewer unless some were lost.
class EchoDigits {
 public:
  explicit EchoDigits(std::string wanted) : wanted_(std::move(wanted)) {}
  void feed(std::string_view bytes) {
    for (char c : bytes) {
      if (c == '\x1b') {
        state_ = State::Escape;
      } else if (state_ == State::Escape) {
        state_ = c == '[' ? State::Sequence : State::Text;
      } else if (state_ == State::Sequence) {
        if (c >= 0x40 && c <= 0x7e)
          state_ = State::Text;
      } else if (matched_ < wanted_.size() && c == wanted_[matched_]) {
        ++matched_;
      }
    }
  }
  size_t wanted() const { return wanted_.size(); }
  size_t carried() const { return matched_; }
  bool complete() const { return matched_ == wanted_.size(); }

 private:
  enum class State { Text, Escape, Sequence };
  State state_ = State::Text;
  std::string wanted_;
  size_t matched_ = 0;
};

// Writes the paste while reading what comes back; then reads until the echo carries every
// pasted digit, or the line has been quiet for kQuietMs.
void pasteAndRead(int fd, const std::string& paste, EchoDigits& echo) {
  size_t written = 0;
  char chunk[65536];
  for (;;) {
    pollfd watch{fd, static_cast<short>(POLLIN | (written < paste.size() ? POLLOUT : 0)), 0};
    if (poll(&watch, 1, kQuietMs) <= 0)
      return;
    if (watch.revents & POLLOUT) {
      const ssize_t sent =
          send(fd, paste.data() + written, paste.size() - written, MSG_DONTWAIT | MSG_NOSIGNAL);
      if (sent > 0)
        written += static_cast<size_t>(sent);
    }
    if (watch.revents & (POLLIN | POLLHUP)) {
      const ssize_t count = read(fd, chunk, sizeof chunk);
      if (count <= 0)
        return;
      echo.feed({chunk, static_cast<size_t>(count)});
      if (written == paste.size() && echo.complete())
        return;
    }
  }
}

// The same paste through an echo peer, as fast as it echoes: its processor share and
// resident memory (the C echo is a fork of this program: its memory is mostly ours).
void pasteThroughPeer(benchmark::State& state, const std::string& name, uint16_t port, pid_t pid,
                      const std::string& paste) {
  const int fd = bench::connectLoopback(port);
  EchoDigits echo(digitsOf(paste));
  const double cpuBefore = bench::runSeconds(pid);
  const auto start = bench::Clock::now();
  pasteAndRead(fd, paste, echo);
  const double seconds = std::chrono::duration<double>(bench::Clock::now() - start).count();
  const double cpu = bench::runSeconds(pid) - cpuBefore;
  state.counters[name + "_core_pct"] = cpu / seconds * 100;
  state.counters[name + "_us_per_KiB"] = cpu * 1e6 / (static_cast<double>(paste.size()) / 1024);
  state.counters[name + "_rss_kB"] = static_cast<double>(bench::statusField(pid, "VmRSS"));
  close(fd);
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
    EchoDigits echo(digitsOf(paste));
    const double cpuBefore = bench::processorSeconds(pid);
    const auto start = bench::Clock::now();
    pasteAndRead(caller, paste, echo);
    // The quiet spell that ended an incomplete paste is not the door's time.
    const double seconds = std::chrono::duration<double>(bench::Clock::now() - start).count() -
                           (echo.complete() ? 0 : kQuietMs / 1000.0);
    const double cpu = bench::processorSeconds(pid) - cpuBefore;

    state.counters["pasted_digits"] = static_cast<double>(echo.wanted());
    state.counters["lost_digits"] = static_cast<double>(echo.wanted() - echo.carried());
    state.counters["seconds"] = seconds;
    state.counters["KB_per_s"] = static_cast<double>(bytes) / 1024 / seconds;
    state.counters["core_pct"] = cpu / seconds * 100;
    state.counters["us_per_KiB"] = cpu * 1e6 / (static_cast<double>(bytes) / 1024);
    state.counters["rss_kB"] = static_cast<double>(bench::statusField(pid, "VmRSS"));
    close(caller);
    door.process().stop(SIGTERM);
    bench::SocatEcho socat;
    pasteThroughPeer(state, "socat", socat.port(), socat.pid(), paste);
    bench::MinimalEcho minimal;
    pasteThroughPeer(state, "c_echo", minimal.port(), minimal.pid(), paste);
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
