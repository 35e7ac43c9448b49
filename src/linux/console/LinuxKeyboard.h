// The local keyboard on Linux, and the machine's one wait: keys from the sysop's raw
// terminal (or a pipe) through KeyDecoder. The door's loops look at the keyboard once a
// pass; when the door has nothing in hand (no key, and the wait party, the caller's side,
// has nothing either), readKey draws the console, lets the party flush, and waits in one
// poll() over the keyboard, the signal descriptor and the party's descriptors, until one
// of them has something or the next deadline (a lone ESC's pause, the party's) comes.
// There is no fixed tick: an idle door sleeps until an event.
//
// While the door stays busy it still looks at everything, without waiting, every
// kBusyLookIntervalMs, so keys, hang-ups and arriving bytes are not held back by a long
// run of work. The sysop attached to the console's socket, if any, is watched in every
// wait and every look too.
#pragma once
#include <chrono>
#include <cstdint>

#include <functional>
#include <optional>
#include <string>

#include "linux/console/KeyDecoder.h"
#include "linux/wait/PollSet.h"
#include "linux/wait/WaitParty.h"
#include "pc/Keyboard.h"

namespace lnx {

class AttachedConsole;
class LinuxConsole;

class LinuxKeyboard : public pc::Keyboard {
 public:
  static constexpr int kNoKeyboard = -1;
  static constexpr int kNoLongestWait = -1;
  static constexpr uint64_t kBusyLookIntervalMs = 10;

  // fd: the raw terminal or a pipe, not owned; kNoKeyboard for a run without one.
  // console: drawn before each wait; may be null. longestWaitMs bounds every wait (for
  // tests); kNoLongestWait leaves waits to events and deadlines.
  LinuxKeyboard(int fd, LinuxConsole* console, int longestWaitMs = kNoLongestWait);

  std::string readKey() override;

  // The caller's side of the wait; may be null. Not owned.
  void setWaitParty(WaitParty* party) { party_ = party; }
  // Asked before waiting: true when the door has work ready that nothing else shows.
  void setBusyCheck(std::function<bool()> busy) { busy_ = std::move(busy); }
  // Asked before waiting: a time (steady clock) the wait must end by, for a keyboard
  // wrapped around this one that keeps a clock of its own.
  using Deadline = std::function<std::optional<std::chrono::steady_clock::time_point>()>;
  void setDeadline(Deadline deadline) { deadline_ = std::move(deadline); }

  // Keys also come from the sysop attached to the console's socket (not owned; may be
  // null); its socket is watched in every wait and every look.
  void setAttachedConsole(AttachedConsole* attached) { attached_ = attached; }

  // The keyboard's input has ended (end of a pipe, a hung-up terminal), or there is none.
  bool inputEnded() const { return ended_; }
  // False for a run without a keyboard (kNoKeyboard).
  bool attached() const { return fd_ >= 0; }

 private:
  static uint64_t nowMicroseconds();
  bool inHand();
  std::optional<uint64_t> wakeAt();
  // The flush points before a wait; a frame not due yet moves the wait's end up to it.
  void beforeWait(std::optional<uint64_t>& until, uint64_t now);
  void drawFrameIfDue();
  // One poll() over everything, up to the time given (none: until an event; now: a look).
  void look(std::optional<uint64_t> untilMicroseconds);
  void readKeyboard();

  int fd_;
  LinuxConsole* console_;
  AttachedConsole* attached_ = nullptr;
  int longestWaitMs_;
  bool ended_ = false;
  KeyDecoder decoder_;
  WaitParty* party_ = nullptr;
  std::function<bool()> busy_;
  Deadline deadline_;
  PollSet set_;
  uint64_t lastLook_ = 0;
};

} // namespace lnx
