// Caller-byte throughput of the chat loop: bytes per second through byteWaiting,
// readPortByte and handleCallerByte (the caller's pane and both screens), on the built-in
// UART driver with an unpaced line, so the loop, not the line, sets the rate.
#include <benchmark/benchmark.h>

#include <string>

#include "chat/ChatLoop.h"
#include "comm/Port.h"
#include "comm/UartDriver.h"
#include "support/LineDoor.h"

namespace {

// Typed text: words and line ends, no clear key and no backspace.
std::string burst(size_t length) {
  static constexpr std::string_view kWords[] = {"the ", "quick ", "brown ", "fox ", "jumps\r"};
  std::string text;
  for (size_t i = 0; text.size() < length; ++i)
    text += kWords[i % 5];
  text.resize(length);
  return text;
}

void BM_ChatLoopCallerBytes(benchmark::State& state) {
  support::LineDoor line("channel 1 port=1 flow=on", 1, door::PortKind::Uart);
  door::Door& door = line.door;
  door::openPort(door);
  sim::CallerPeer& caller = line.machine.serial.com(1);
  sim::ScriptedKeyboard& keyboard = line.machine.keyboard;
  // The operator presses ESC once the caller's bytes are all taken.
  keyboard.whenEmpty = [&] {
    if (caller.bytesUnread() == 0 && door.comm.uart->readIndex() == door.comm.uart->writeIndex())
      keyboard.pushKey("\x1b");
  };
  const std::string text = burst(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    line.machine.console.clear();
    caller.takeSent();
    caller.type(text);
    state.ResumeTiming();
    door::chatLoop(door);
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ChatLoopCallerBytes)->Arg(64 * 1024)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
