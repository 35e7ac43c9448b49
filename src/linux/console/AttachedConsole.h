// The sysop's console served on a Unix socket, for `gm_dt10 attach`: a sysop view. One
// sysop at a time sees the console screen (drawn by a TerminalRenderer of its own, at the
// client's size) and types on the door's keyboard. A second sysop is told the console is
// in use and let go; a peer of another user is let go at once (SO_PEERCRED). A sysop who
// detaches leaves the chat running; the next one to attach is drawn the whole screen.
#pragma once
#include <poll.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "linux/console/ConsoleScreen.h"
#include "linux/console/ConsoleSocket.h"
#include "linux/console/KeySink.h"
#include "linux/console/SysopView.h"
#include "linux/console/TerminalRenderer.h"

namespace lnx {

class AttachedConsole : public SysopView {
 public:
  // path: the socket's path, "%n" already replaced; the sysop's keys go to keys. Throws
  // std::runtime_error.
  AttachedConsole(const std::string& path, int channel, KeySink& keys);
  ~AttachedConsole() override;
  AttachedConsole(const AttachedConsole&) = delete;
  AttachedConsole& operator=(const AttachedConsole&) = delete;

  const std::string& path() const { return socket_.path(); }
  // Said to the attached sysop when the console finishes.
  void setFarewell(std::string farewell) { farewell_ = std::move(farewell); }

  bool attached() const override { return client_ >= 0; }
  bool everAttached() const override { return everAttached_; }
  std::optional<TerminalSize> size() const override { return size_; }
  // A sysop has attached or asked for a redraw since the last frame.
  bool takeFrameRequest() override { return wantsFrame_; }
  void render(const ConsoleScreen& screen, const std::string& status) override;
  // The last frame, then the farewell; the sysop's client ends. Later calls do nothing.
  void finish(const ConsoleScreen& screen) override;

  // The wait watches the listening socket, the sysop's connection and the peers told no;
  // what it found ready is read after it, the sysop's keys given to the keyboard.
  void watch(PollSet& set) override;
  void ready(const PollSet& set) override;

 private:
  std::string takeInput(const std::vector<pollfd>& fds);
  void acceptWaiting();
  void refuse(int fd, const std::string& why);
  void closeRefused();
  void readClient(std::string& keys);
  void readRefused(std::size_t first, const std::vector<pollfd>& fds);
  void takeMessage(std::string_view message, std::string& keys);
  void drop();
  bool send(char kind, std::string_view body);

  ConsoleSocket socket_;
  int channel_;
  KeySink& keys_;
  std::string farewell_;
  int client_ = -1;
  // Peers told no, kept open until they have read why and closed their end: a socket
  // closed with a message unread by its peer would reach it as a reset, without it.
  std::vector<int> refused_;
  bool everAttached_ = false;
  bool finished_ = false;
  bool sizeKnown_ = false; // the client's first redraw request has come
  bool wantsFrame_ = false;
  std::optional<TerminalSize> size_;
  std::optional<TerminalRenderer> renderer_; // one per client and size
  std::size_t pollIndex_ = 0;
  std::size_t pollCount_ = 0;
};

} // namespace lnx
