// One place a sysop watches the console and types: the sysop's own terminal, the
// console served on a socket, and whatever comes next. The console draws every view
// with every frame (ConsoleScreen); a view's keys go to the door's keyboard (KeySink)
// as the machine's wait finds them, each view being a party to that wait.
#pragma once
#include <optional>
#include <string>

#include "console/screen/ConsoleScreen.h"
#include "console/screen/TerminalRenderer.h"
#include "linux/wait/WaitParty.h"

namespace lnx {

class SysopView : public WaitParty {
 public:
  // A sysop is at the view now.
  virtual bool attached() const = 0;
  // A sysop has been at the view at some time.
  virtual bool everAttached() const = 0;
  // The view's size, when it is known.
  virtual std::optional<TerminalSize> size() const = 0;
  // The view needs a frame now though the screen has not changed (a sysop attached,
  // asked for a redraw, resized the window, came back from a stop). Asked before every wait; the
  // frame that follows answers it.
  virtual bool takeFrameRequest() = 0;
  // Draws what changed since the view's last frame, the status line (CP437) under it.
  virtual void render(const ConsoleScreen& screen, const std::string& status) = 0;
  // The last frame and the view's leave-taking; later frames are not drawn.
  virtual void finish(const ConsoleScreen& screen) = 0;
};

} // namespace lnx
