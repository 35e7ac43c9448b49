// The local keyboard on Linux: keys from the sysop's raw terminal (or a pipe)
// through KeyDecoder. When no key is ready it draws the console and waits a few
// milliseconds in poll() on the keyboard, the signal descriptor and the wake
// descriptors (the caller's line), so the door's busy loop costs no processor
// while idle and still sees a key or a caller byte at once.
#pragma once
#include <cstdint>
#include <poll.h>

#include <functional>
#include <string>
#include <vector>

#include "linux/KeyDecoder.h"
#include "pc/Keyboard.h"

namespace lnx {

class AttachedConsole;
class LinuxConsole;

class LinuxKeyboard : public pc::Keyboard {
 public:
  static constexpr int kNoKeyboard = -1;
  // Anything the door waits for (a key, a caller byte, a signal) ends the wait at once;
  // the bound only sets how often an idle chat wakes to look at its clock.
  static constexpr int kDefaultIdleWaitMs = 50;

  // fd: the raw terminal or a pipe, not owned; kNoKeyboard for a run without one
  // (readKey then only idles). console: flushed before each wait; may be null.
  LinuxKeyboard(int fd, LinuxConsole* console, int idleWaitMs = kDefaultIdleWaitMs);

  std::string readKey() override;

  // Descriptors whose readiness ends a wait early (the caller's line).
  void addWakeDescriptor(int fd);
  void removeWakeDescriptor(int fd);
  // Asked before waiting: true when the caller has work ready that no descriptor
  // shows (bytes already buffered), so readKey returns at once.
  void setBusyCheck(std::function<bool()> busy) { busy_ = std::move(busy); }
  // Run before each wait, with the console's flush: output still held in batches
  // (the caller's line) goes out now, not a wait or two later.
  void setBeforeWait(std::function<void()> beforeWait) { beforeWait_ = std::move(beforeWait); }

  // Keys also come from the sysop attached to the console's socket (not owned; may be
  // null); its socket is watched in every wait and every look.
  void setAttachedConsole(AttachedConsole* attached) { attached_ = attached; }

  // The keyboard's input has ended (end of a pipe, a hung-up terminal), or there is none.
  bool inputEnded() const { return ended_; }
  // False for a run without a keyboard (kNoKeyboard).
  bool attached() const { return fd_ >= 0; }

 private:
  static uint64_t nowMs();
  void readAvailable(int waitMs);
  int waitLimitMs(uint64_t now) const;

  int fd_;
  LinuxConsole* console_;
  AttachedConsole* attached_ = nullptr;
  int idleWaitMs_;
  bool ended_ = false;
  KeyDecoder decoder_;
  std::vector<int> wakeDescriptors_;
  std::function<bool()> busy_;
  std::function<void()> beforeWait_;
  std::vector<pollfd> pollSet_; // kept to spare an allocation per call
};

} // namespace lnx
