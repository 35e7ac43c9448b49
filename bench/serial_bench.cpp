// Cost of receiving caller bytes through the built-in driver: UART model, controller,
// interrupt delivery, the handler's ring store and readByte.
#include <benchmark/benchmark.h>

#include <string>

#include "comm/UartDriver.h"
#include "sim/SimSerial.h"

namespace {

// One byte at a time, as a typing caller delivers them: type, see it, read it.
void BM_ReceiveOneByte(benchmark::State& state) {
  sim::SimSerial serial;
  door::UartDriver driver{serial.cpu, serial.io};
  driver.install(2, 0x2F8, 3, 1);
  sim::CallerPeer& caller = serial.com(2);
  for (auto _ : state) {
    caller.type("x");
    if (driver.hasByte())
      benchmark::DoNotOptimize(driver.readByte());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReceiveOneByte);

// A burst the ring can hold, drained by the chat loop's hasByte/readByte pairs.
void BM_ReceiveBurst(benchmark::State& state) {
  sim::SimSerial serial;
  door::UartDriver driver{serial.cpu, serial.io};
  driver.install(2, 0x2F8, 3, 1);
  sim::CallerPeer& caller = serial.com(2);
  const std::string burst(static_cast<size_t>(state.range(0)), 'y');
  for (auto _ : state) {
    caller.type(burst);
    while (driver.hasByte())
      benchmark::DoNotOptimize(driver.readByte());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReceiveBurst)->Arg(1024);

} // namespace

BENCHMARK_MAIN();
