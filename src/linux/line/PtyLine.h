#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "linux/line/ByteStream.h"
#include "linux/line/QueuedLine.h"

namespace lnx {

// A caller on a new pty, for trying the door locally with a terminal program on the
// slave side (picocom, screen, socat). The slave starts in raw mode.
//
// The carrier is "a peer has the slave open", read from the master: Linux reports
// POLLHUP on the master while no one holds the slave, once it has been opened. The line
// opens and closes the slave itself at creation, so the hang-up shows from the start.
// Without a peer, what the door sends is dropped (a modem sends nothing without a
// carrier) and the line gives the wait no descriptor, since a hung-up master would wake
// every poll at once; it looks for a peer again after each wait instead. Dropping DTR
// closes the master: the peer is hung up for good.
class PtyLine : public QueuedLine {
 public:
  // Prints "pty: NAME" on names, so the sysop knows where to connect.
  explicit PtyLine(std::ostream& names, uint32_t bitsPerSecond = kDefaultBitsPerSecond);
  ~PtyLine() override;
  PtyLine(const PtyLine&) = delete;
  PtyLine& operator=(const PtyLine&) = delete;

  const std::string& slaveName() const { return name; }
  // Waits until a peer opens the slave; false when interruptFd became readable first.
  bool waitForPeer(int interruptFd);

  void send(std::string_view bytes) override;
  void flush() override;
  uint8_t modemStatus() override;
  void setModemControl(uint8_t lines) override;
  void watch(PollSet& set) override;
  void ready(const PollSet& set) override;

 private:
  ByteStream& wire() override { return *stream; }
  bool forgetPeer() override;
  // Asks the master, without waiting.
  bool peerPresentNow() const;

  int master = -1;
  std::string name;
  std::unique_ptr<ByteStream> stream;
  bool peer = false;    // as the last wait saw it
  bool watched = false; // the last wait watched the master
};

} // namespace lnx
