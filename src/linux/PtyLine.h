#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "linux/ByteStream.h"
#include "linux/ReceiveBuffer.h"
#include "linux/StreamLine.h"
#include "pc/Line.h"

namespace lnx {

// A caller on a new pty, for trying the door locally with a terminal program on the
// slave side (picocom, screen, socat). The slave starts in raw mode.
//
// The carrier is "a peer has the slave open", read from the master: Linux reports
// POLLHUP on the master while no one holds the slave, once it has been opened. The line
// opens and closes the slave itself at creation, so the hang-up shows from the start.
// Without a peer, what the door sends is dropped (a modem sends nothing without a
// carrier) and the line offers no descriptor to wait on, since a hung-up master would
// wake every poll at once. Dropping DTR closes the master: the peer is hung up for good.
class PtyLine : public pc::Line {
 public:
  // Prints "pty: NAME" on names, so the sysop knows where to connect.
  explicit PtyLine(std::ostream& names, uint32_t bitsPerSecond = kDefaultBitsPerSecond);
  ~PtyLine() override;
  PtyLine(const PtyLine&) = delete;
  PtyLine& operator=(const PtyLine&) = delete;

  const std::string& slaveName() const { return name; }
  // Waits until a peer opens the slave; false when interruptFd became readable first.
  bool waitForPeer(int interruptFd);

  std::optional<uint8_t> receive() override;
  void send(std::string_view bytes) override;
  void flush() override;
  uint8_t modemStatus() override;
  void setModemControl(uint8_t lines) override;
  uint32_t charactersPerSecond() const override { return cps; }
  int pollDescriptor() const override;
  bool hasBufferedInput() const override { return !received.empty(); }

 private:
  bool peerPresent() const;

  int master = -1;
  std::string name;
  std::unique_ptr<ByteStream> stream;
  uint32_t cps;
  ReceiveBuffer received;
};

} // namespace lnx
