// The desk's sysop connection to one door: attached as `gm_dt10 attach` is (a redraw
// request at 25x80, so the door draws no status line of its own), the door's screen read
// into an AttachScreen, the page's keys sent on. One at a time per door: the door refuses
// a second sysop.
#pragma once
#include <poll.h>

#include <optional>
#include <string>
#include <vector>

#include "app/desk/AttachScreen.h"

namespace lnx::desk {

class ChatLink {
 public:
  // Throws std::runtime_error when the door cannot be reached.
  explicit ChatLink(const std::string& path);
  ~ChatLink();
  ChatLink(const ChatLink&) = delete;
  ChatLink& operator=(const ChatLink&) = delete;

  void watch(std::vector<pollfd>& fds);
  // True when the screen changed or the link ended.
  bool ready(const std::vector<pollfd>& fds);
  void type(const std::string& keys);

  const AttachScreen& screen() const { return screen_; }
  bool drawn() const { return drawn_; }
  // The door's last word once the link has ended (its farewell, or why it refused).
  std::optional<std::string> ended() const { return ended_; }

 private:
  void end(std::string why);

  int fd_ = -1;
  std::size_t index_ = 0;
  AttachScreen screen_;
  bool drawn_ = false;
  std::optional<std::string> ended_;
};

} // namespace lnx::desk
