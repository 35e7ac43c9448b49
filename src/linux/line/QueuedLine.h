#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

#include "linux/line/ByteStream.h"
#include "linux/line/LinuxLine.h"
#include "linux/line/ReceiveQueue.h"

namespace lnx {

constexpr uint32_t kDefaultBitsPerSecond = 115200;

// Ten bits per character on the wire: start, eight data bits, stop.
constexpr uint32_t charactersPerSecondAt(uint32_t bitsPerSecond) { return bitsPerSecond / 10; }

// A line on one byte stream whose received bytes wait in a queue of fixed size for the
// door, paced at the line's speed. It holds back: the stream is read only while the queue
// has room, so what the door has not drained yet waits at the peer, under its own flow
// control. A kind of line gives the stream and its modem lines; the rest is here.
class QueuedLine : public LinuxLine {
 public:
  std::optional<uint8_t> receive() override { return received.take(); }
  bool hasReceived() const override { return !received.empty(); }
  std::size_t receivedCount() const override { return received.size(); }
  void send(std::string_view bytes) override { wire().queue(toWire(bytes)); }
  void flush() override { wire().flush(); }
  uint32_t charactersPerSecond() const override { return cps; }
  bool holdsBack() const override { return true; }
  void watch(PollSet& set) override { wire().watch(set, received.room() > 0); }
  void ready(const PollSet& set) override;

 protected:
  // bitsPerSecond paces what the door receives; 0 leaves it unpaced.
  explicit QueuedLine(uint32_t bitsPerSecond) : cps(charactersPerSecondAt(bitsPerSecond)) {}
  // For a kind that learns its speed only once its device is open.
  void paceAt(uint32_t bitsPerSecond) { cps = charactersPerSecondAt(bitsPerSecond); }

  virtual ByteStream& wire() = 0;
  // The wire's framing, for a protocol between the door's bytes and the stream; by
  // default the bytes pass as they are. A view stays valid until the next call; fromWire
  // gives at most as many bytes as it was given.
  virtual std::string_view fromWire(std::string_view bytes) { return bytes; }
  virtual std::string_view toWire(std::string_view bytes) { return bytes; }
  // The wait saw the peer hang up. By default that ends the call for good, after what the
  // wait lets the line still send; a line another peer may come to (a pty) forgets this
  // one instead and says true.
  virtual bool forgetPeer() { return false; }

 private:
  uint32_t cps;
  ReceiveQueue received;
};

} // namespace lnx
