// The sysop's console on Linux: the CONS: device and the plain screen write into
// one ConsoleScreen, which is drawn on the sysop's terminal lazily (on flush(),
// and at most every kRenderIntervalMs while output keeps coming).
#pragma once
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "linux/console/ConsoleScreen.h"
#include "linux/console/TerminalRenderer.h"
#include "pc/TextSink.h"

namespace lnx {

class AttachedConsole;
class PaneLineWatch;

enum class ConsoleMode {
  Terminal, // draw on the terminal
  None,     // keep the screen, draw nothing
};

class LinuxConsole : public pc::TextSink {
 public:
  static constexpr int kRenderIntervalMs = 15;

  // fd: the sysop's terminal (not owned); unused with ConsoleMode::None.
  LinuxConsole(int fd, ConsoleMode mode);
  ~LinuxConsole() override;
  LinuxConsole(const LinuxConsole&) = delete;
  LinuxConsole& operator=(const LinuxConsole&) = delete;

  // CONS: output, through the ANSI driver.
  void write(std::string_view bytes) override;
  // Plain screen output: the BIOS teletype, no ANSI driver.
  void writePlain(std::string_view bytes);

  // Draws what is not drawn yet. The keyboard calls it before it waits.
  void flush();
  // While a frame is pending, when it is due (steady clock, microseconds): a door that
  // keeps waking (fast typing) draws a frame every kRenderIntervalMs, not one a wait.
  std::optional<uint64_t> frameDueMicroseconds() const;
  // Draws the last frame and leaves the terminal to the shell; later output is
  // kept on the screen but not drawn. The destructor does it too.
  void finish();

  const ConsoleScreen& screen() const { return screen_; }

  // The console served on a socket too (not owned; may be null): drawn with every frame,
  // and at once when a sysop attaches. Its farewell is said when the console finishes.
  void setAttachedConsole(AttachedConsole* attached, std::string farewell);
  // The sysop's status line (CP437), asked at every frame and before every wait.
  void setStatusSource(std::function<std::string()> status) { status_ = std::move(status); }
  // Shown each CONS: write before the screen takes it (not owned; may be null).
  void setLineWatch(PaneLineWatch* watch) { watch_ = watch; }

 private:
  using Clock = std::chrono::steady_clock;
  void renderSoon();
  void render();

  ConsoleScreen screen_;
  std::optional<TerminalRenderer> renderer_;
  AttachedConsole* attached_ = nullptr;
  std::string farewell_;
  std::function<std::string()> status_;
  std::string lastStatus_;
  PaneLineWatch* watch_ = nullptr;
  bool pending_ = false;
  bool written_ = false; // nothing is drawn before the first output
  Clock::time_point lastRender_{};
};

} // namespace lnx
