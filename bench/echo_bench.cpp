// Cost of echoing one operator keystroke: the cursor move, the color code (when the
// cycle is on), the letter, and the share of wraps and blanking that typing brings.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "chat/ChatScreen.h"
#include "chat/PaneEcho.h"
#include "pc/Dos.h"
#include "sim/ScriptedKeyboard.h"
#include "sim/SimClock.h"
#include "sim/SimMachine.h"
#include "sim/SimSerial.h"
#include "sim/TempDrive.h"
#include "state/Door.h"
#include "term/OutputPath.h"

namespace {

// A console that keeps nothing, only counts what reaches it.
class CountingSink : public pc::TextSink {
 public:
  void write(std::string_view bytes) override { count += bytes.size(); }
  uint64_t count = 0;
};

struct EchoDoor {
  explicit EchoDoor(bool colorCycling) {
    door.state.localConsole = dos.open("CONS:", pc::OpenMode::Output);
    door.state.localMode = true;
    door.state.escText = std::string(1, 27);
    door.state.graphicsMode = 1;
    door.chatConfig = {"9", "U", "5", "U", "B", "Y", "1", "2", "3", "4", "5", "6"};
    door.chatConfig.colorCycling = colorCycling;
    door.mainConfig.sysopName = std::string(40, ' ');
    door.user.userName = std::string(40, ' ');
    door::clearScreen(door);
    door::drawChatScreen(door);
    console.count = 0;
  }

  sim::SimClock clock;
  sim::ScriptedKeyboard keyboard;
  CountingSink plainScreen;
  CountingSink console;
  sim::TempDrive drive;
  pc::Dos dos{sim::SimMachine::mountsFor(drive), clock, keyboard, plainScreen, console, ""};
  sim::SimSerial serial;
  pc::Pc pc{dos, serial.cpu, serial.io};
  door::Door door{pc};
};

void BM_EchoOperatorLetter(benchmark::State& state) {
  EchoDoor echo(state.range(0) != 0);
  // Words of five letters and a space, as typing goes.
  const std::string keys[] = {"h", "e", "l", "l", "o", " "};
  size_t next = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(door::handleOperatorKey(echo.door, keys[next]));
    next = next == 5 ? 0 : next + 1;
  }
  state.counters["bytes_per_key"] = benchmark::Counter(static_cast<double>(echo.console.count) /
                                                       static_cast<double>(state.iterations()));
  state.SetBytesProcessed(static_cast<int64_t>(echo.console.count));
}
BENCHMARK(BM_EchoOperatorLetter)->ArgName("cycling")->Arg(0)->Arg(1);

} // namespace

BENCHMARK_MAIN();
