// "sysop-wait 0": the caller waits for a sysop as long as the chat lasts; nobody is told
// that no sysop answers and the chat is never ended for it.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "app/settings/MachineSettings.h"
#include "app/sysop/SysopWaitKeyboard.h"

namespace {

using namespace std::chrono_literals;

struct NoKeys : pc::Keyboard {
  std::string readKey() override { return {}; }
};

TEST(SysopWaitForever, ZeroNeverGivesUp) {
  lnx::MachineSettings settings;
  lnx::readSettingsText("sysop-wait 0\n", "gm_dt10.ini", settings);
  NoKeys keys;
  int pages = 0;
  lnx::SysopWaitKeyboard::Clock::time_point now{};
  lnx::SysopWaitKeyboard keyboard(
      keys, [] { return false; }, [&] { ++pages; },
      std::chrono::duration_cast<std::chrono::milliseconds>(settings.sysop.sysopWait),
      [&] { return now; });
  std::string typed;
  for (int hour = 0; hour < 48; ++hour, now += 1h)
    typed += keyboard.readKey();
  EXPECT_EQ(typed, "");
  EXPECT_EQ(pages, 1) << "the sysop is still paged";
  EXPECT_EQ(keyboard.deadline(), std::nullopt) << "the wait has no deadline";
}

} // namespace
