// The sysop's console on Linux: the CONS: device and the plain screen write into
// one ConsoleScreen, which is drawn on every sysop view lazily (before the machine
// waits, and at most every kRenderIntervalMs while output keeps coming). As a party of
// the machine's wait it draws a frame that is due before the wait and after it, and
// ends a wait when a frame falls due.
#pragma once
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/screen/ConsoleScreen.h"
#include "console/views/ScreenListener.h"
#include "console/views/SysopView.h"
#include "linux/wait/MachineWait.h"
#include "linux/wait/WaitParty.h"
#include "pc/TextSink.h"

namespace lnx {

class LinuxConsole : public pc::TextSink, public WaitParty {
 public:
  static constexpr int kRenderIntervalMs = 15;

  // Joins the wait (not owned).
  explicit LinuxConsole(MachineWait& wait);
  ~LinuxConsole() override;
  LinuxConsole(const LinuxConsole&) = delete;
  LinuxConsole& operator=(const LinuxConsole&) = delete;

  // A view drawn with every frame from now on, and a party of the wait (not owned).
  void addView(SysopView& view);

  // CONS: output, through the ANSI driver.
  void write(std::string_view bytes) override;
  // Plain screen output: the BIOS teletype, no ANSI driver.
  void writePlain(std::string_view bytes);

  // Draws what is not drawn yet, and a frame a view asks for.
  void flush();
  // While a frame is pending, when it is due (steady clock, microseconds): a door that
  // keeps waking (fast typing) draws a frame every kRenderIntervalMs, not one a wait.
  std::optional<uint64_t> frameDueMicroseconds() const;
  // Draws the last frame on every view and takes leave of it; later output is kept on
  // the screen but not drawn. The destructor does it too.
  void finish();

  const ConsoleScreen& screen() const { return screen_; }

  // The sysop's status line (CP437), asked at every frame and before every wait.
  void setStatusSource(std::function<std::string()> status) { status_ = std::move(status); }
  // Shown each CONS: write before the screen takes it (not owned; may be null).
  void setScreenListener(ScreenListener* listener) { listener_ = listener; }

  // The frame's part in the wait: drawn before it when due (else the wait ends when it
  // falls due), and after it when due by then.
  void beforeWait() override;
  std::optional<uint64_t> wakeAtMicroseconds() override { return frameDueMicroseconds(); }
  void afterWait() override;

 private:
  using Clock = std::chrono::steady_clock;
  void renderSoon();
  void render();

  MachineWait& wait_;
  ConsoleScreen screen_;
  std::vector<SysopView*> views_;
  std::function<std::string()> status_;
  std::string lastStatus_;
  ScreenListener* listener_ = nullptr;
  bool pending_ = false;
  bool written_ = false; // nothing is drawn before the first output
  bool finished_ = false;
  Clock::time_point lastRender_{};
};

} // namespace lnx
