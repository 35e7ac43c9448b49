// The sysop's console on Linux: the CONS: device and the plain screen write into
// one ConsoleScreen, which is drawn on every sysop view lazily, at most every
// kRenderIntervalMs. A frame is drawn only at the machine's wait, as a party of it that
// joins after the lines: once the lines have sent what the door's pass gave them (the
// caller's echo before the sysop's frame), and once the door's routine has written all
// of its output (a frame shows the echo whole, never the cursor move without the
// letter). It draws a frame that is due at every look, before a wait and after it, and
// ends a wait when a frame falls due. A door that keeps writing and never comes to the
// wait for kOverdueMs still gets a frame from its write. The status line is asked only
// while a sysop is at a view.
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
  static constexpr int kOverdueMs = 4 * kRenderIntervalMs;

  // Joins the wait (not owned).
  explicit LinuxConsole(MachineWait& wait);
  ~LinuxConsole() override;
  LinuxConsole(const LinuxConsole&) = delete;
  LinuxConsole& operator=(const LinuxConsole&) = delete;

  // A view drawn with every frame from now on, and a party of the wait (not owned).
  // Views and the listener come before the first output: without either, the screen is
  // not kept at all.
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

  // The sysop's status line (CP437), asked at every frame and before every wait while a
  // sysop is at a view: the source sets the text it shows now into the string it is
  // given, which keeps its room from ask to ask (asking allocates nothing).
  using StatusSource = std::function<void(std::string& text)>;
  void setStatusSource(StatusSource status) { status_ = std::move(status); }
  // Shown each CONS: write before the screen takes it (not owned; may be null).
  void setScreenListener(ScreenListener* listener) { listener_ = listener; }

  // The frame's part in the wait: drawn at a look when due, before a wait when due
  // (else the wait ends when it falls due), and after it when due by then.
  void beforeLook() override;
  void beforeWait() override;
  std::optional<uint64_t> wakeAtMicroseconds() override { return frameDueMicroseconds(); }
  void afterWait() override;

 private:
  using Clock = std::chrono::steady_clock;
  void renderSoon();
  bool screenWanted() const;
  bool frameDue() const;
  bool anyViewShown() const;
  // Draws every view with the status line last made.
  void render();

  MachineWait& wait_;
  ConsoleScreen screen_;
  std::vector<SysopView*> views_;
  StatusSource status_;
  std::string askedStatus_; // the text the source set at the last ask
  std::string lastStatus_;  // the text the views were last given
  ScreenListener* listener_ = nullptr;
  bool pending_ = false;
  bool written_ = false; // nothing is drawn before the first output
  bool finished_ = false;
  bool drawnAtLook_ = false; // this pass's look drew a frame: its wait needs no other
  Clock::time_point lastRender_{};
  Clock::time_point pendingSince_{};
};

} // namespace lnx
