// The sysop's own terminal as a view: the console drawn on it (TerminalRenderer), its
// raw key bytes read as the machine's wait finds them. A sysop is at it until its input
// ends (end of file, EIO: a terminal that went away without a SIGHUP). A terminal never
// drawn on (a run that showed nothing) is left untouched. After a stop (job control) it
// takes the terminal back into raw mode and draws it whole again.
#pragma once
#include <cstddef>
#include <optional>
#include <string>

#include "console/screen/TerminalRenderer.h"
#include "console/views/KeySink.h"
#include "console/views/SysopView.h"

namespace lnx {

class TerminalView : public SysopView {
 public:
  // fd: the raw terminal (or a pipe, or a socket), not owned.
  TerminalView(int fd, KeySink& keys) : fd_(fd), keys_(keys), renderer_(fd) {}

  bool attached() const override { return !ended_; }
  bool everAttached() const override { return true; }
  std::optional<TerminalSize> size() const override { return TerminalRenderer::querySize(fd_); }
  // A window resized, or the process continued after a stop, since the last frame. The
  // size is asked of the terminal again only then.
  bool takeFrameRequest() override;
  void render(const ConsoleScreen& screen, const std::string& status) override;
  void finish(const ConsoleScreen& screen) override;

  void watch(PollSet& set) override { index_ = set.add(ended_ ? -1 : fd_, POLLIN); }
  void ready(const PollSet& set) override;

 private:
  void readKeys();

  int fd_;
  KeySink& keys_;
  TerminalRenderer renderer_;
  bool ended_ = false;
  bool drawn_ = false;
  bool finished_ = false;
  bool sizeAsked_ = false; // drawnSize_ is the terminal's size
  std::optional<TerminalSize> drawnSize_;
  std::size_t index_ = PollSet::kNone;
};

} // namespace lnx
