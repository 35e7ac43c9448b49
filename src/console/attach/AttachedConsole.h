// The sysop's console served on a Unix socket, for `gm_dt10 attach`: a sysop view. One
// sysop at a time sees the console screen (drawn by a TerminalRenderer of its own, at the
// client's size) and types on the door's keyboard. A second sysop is told the console is
// in use and let go; a peer of another user is let go at once (SO_PEERCRED). A sysop who
// detaches leaves the chat running; the next one to attach is drawn the whole screen.
//
// A peer is a sysop once it has asked for its first screen (a redraw request, which the
// client sends as it connects); one that has not within kGreetingTimeoutMs is let go, so
// a silent peer holds the node, the wait for a sysop and a door whose caller has gone for
// that long at most. The sysop's connection is read at most kMessagesPerLook messages a
// look, and its keys are queued here, at most kKeyQueueLimit bytes, until the door's
// keyboard has taken the ones before them.
//
// A peer whose first message asks to watch (the sysop's desk) is no sysop and holds
// nothing: it is sent the node's status as it connects and whenever it changes, at most
// kMaxWatchers at a time; one refused as the console was in use may still ask to watch.
#pragma once
#include <poll.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/attach/ConsoleSocket.h"
#include "console/attach/NodeStatus.h"
#include "console/screen/ConsoleScreen.h"
#include "console/screen/TerminalRenderer.h"
#include "console/views/KeySink.h"
#include "console/views/SysopView.h"
#include "linux/wait/MachineWait.h"

namespace lnx {

class AttachedConsole : public SysopView {
 public:
  using Now = std::function<uint64_t()>; // steady clock, microseconds

  // The most a message from the client is (a longer one is cut).
  static constexpr std::size_t kReceiveLimit = 4096;
  static constexpr std::size_t kMessagesPerLook = 4;
  static constexpr std::size_t kKeyQueueLimit = 16 * 1024;
  // The keys handed to the keyboard at a time, once it has taken the ones before.
  static constexpr std::size_t kKeysPerHandOver = 256;
  static constexpr uint64_t kGreetingTimeoutMs = 5000;
  static constexpr std::size_t kMaxWatchers = 4;
  using StatusSource = std::function<attach::NodeStatus()>;

  // path: the socket's path, "%n" already replaced; the sysop's keys go to keys; now
  // times the greeting. Throws std::runtime_error.
  AttachedConsole(const std::string& path, int channel, KeySink& keys,
                  Now now = MachineWait::nowMicroseconds);
  ~AttachedConsole() override;
  AttachedConsole(const AttachedConsole&) = delete;
  AttachedConsole& operator=(const AttachedConsole&) = delete;

  const std::string& path() const { return socket_.path(); }
  // Said to the attached sysop when the console finishes.
  void setFarewell(std::string farewell) { farewell_ = std::move(farewell); }
  // The node's status for watchers, asked at every look (whether a sysop is attached is
  // filled in here); without one, watchers are sent nothing.
  void setStatusSource(StatusSource status) { status_ = std::move(status); }
  std::size_t watcherCount() const { return watchers_.size(); }

  // A peer that has not asked for its first screen is not attached yet.
  bool attached() const override { return client_ >= 0 && sizeKnown_; }
  bool everAttached() const override { return everAttached_; }
  std::optional<TerminalSize> size() const override { return size_; }
  // A sysop has attached or asked for a redraw since the last frame.
  bool takeFrameRequest() override { return wantsFrame_; }
  void render(const ConsoleScreen& screen, const std::string& status) override;
  // The last frame, then the farewell; the sysop's client ends. Later calls do nothing.
  void finish(const ConsoleScreen& screen) override;

  // Key bytes read from the sysop and not yet handed to the keyboard.
  std::size_t queuedKeyBytes() const { return queued_.size(); }

  // The wait watches the listening socket, the sysop's connection (while the key queue
  // has room for a message) and the peers told no; what it found ready is read after it.
  // Queued keys are handed to the keyboard after a look and at every pass of the door's
  // loop, as it takes them; while keys are queued the door has them in hand. A peer's
  // greeting ends a wait by its timeout.
  void watch(PollSet& set) override;
  void ready(const PollSet& set) override;
  void loopPassed() override { handOverKeys(); }
  bool inHand() override { return !queued_.empty(); }
  std::optional<uint64_t> wakeAtMicroseconds() override;

 private:
  void takeInput(const std::vector<pollfd>& fds);
  bool queueHasRoom() const { return queued_.size() + kReceiveLimit <= kKeyQueueLimit; }
  void handOverKeys();
  void letSilentPeerGo();
  void acceptWaiting();
  void refuse(int fd, const std::string& why);
  void closeRefused();
  void readClient();
  void readRefused(std::size_t first, const std::vector<pollfd>& fds);
  void readWatchers(std::size_t first, const std::vector<pollfd>& fds);
  void watchFrom(int fd);
  void publishStatus();
  // The status body as it is now, for the watchers.
  std::string statusBody();
  bool sendStatus(int fd);
  void takeMessage(std::string_view message);
  void drop();
  bool send(char kind, std::string_view body);

  ConsoleSocket socket_;
  int channel_;
  KeySink& keys_;
  Now now_;
  std::string farewell_;
  int client_ = -1;
  uint64_t acceptedAt_ = 0;
  // Back-pressure, not dropping: while the queue is full the connection is not read, so
  // the client's sends block and a paste is typed whole, only as fast as the door takes
  // it; a dropped key could be half an escape sequence or the sysop's ESC.
  std::string queued_;
  // Peers told no, kept open until they have read why and closed their end: a socket
  // closed with a message unread by its peer would reach it as a reset, without it.
  std::vector<int> refused_;
  std::vector<int> watchers_;
  StatusSource status_;
  std::string lastStatus_;    // the status body the watchers were sent
  std::vector<int> promoted_; // refused peers that asked to watch, taken in after the look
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
