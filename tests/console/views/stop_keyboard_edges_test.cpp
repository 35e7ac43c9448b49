// The keyboard that presses ESC for the sysop: at once on a stop signal, though keys are
// still waiting (the door must end now); but when the caller has hung up, only after the
// keys a sysop typed before it.
#include <gtest/gtest.h>

#include <signal.h>

#include <deque>
#include <string>

#include "console/views/StopKeyboard.h"
#include "linux/os/Signals.h"

namespace {

struct TypingSysop : pc::Keyboard {
  std::string readKey() override {
    if (keys.empty())
      return {};
    std::string key = keys.front();
    keys.pop_front();
    return key;
  }
  std::deque<std::string> keys;
};

TEST(StopKeyboardEdges, AStopSignalPressesEscBeforeTheSysopsKeys) {
  TypingSysop sysop;
  sysop.keys = {"a", "b", "c"};
  lnx::StopKeyboard keyboard(sysop, nullptr, [] { return false; });
  lnx::installSignalHandlers();
  EXPECT_EQ(keyboard.readKey(), "a");
  raise(SIGTERM);
  EXPECT_EQ(keyboard.readKey(), "\x1b");
  lnx::clearPendingSignal();
  lnx::drainSignalDescriptor();
  lnx::removeSignalHandlers();
}

TEST(StopKeyboardEdges, AfterAHangUpTheSysopsLastKeysComeFirst) {
  TypingSysop sysop;
  sysop.keys = {"b", "y", "e"};
  lnx::StopKeyboard keyboard(sysop, nullptr, [] { return true; });
  std::string keys;
  for (int i = 0; i < 4; ++i)
    keys += keyboard.readKey();
  EXPECT_EQ(keys, "bye\x1b");
}

} // namespace
