// A telnet caller on a real socket, end to end through TelnetLine: the client's bytes go
// onto the wire once whole and once cut into reads where the input says, and the door
// takes every byte it can after each. Split reads must give what the whole gives: the same
// data bytes and the same replies on the wire (so a sequence or a CR cut between reads
// keeps its state); and both must be what the codec gives for the bytes in one piece. What
// the door sends reaches the client with IAC doubled and nothing else changed. The same
// holds for a passive line, which sends nothing of its own and doubles IAC only once the
// client has sent a command.
//
// Input: the first byte is the count of cuts (mod 8), the next that many bytes the lengths
// of the first reads (1..256), the rest the client's bytes.
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "linux/line/LinuxLine.h"
#include "linux/net/TelnetCodec.h"
#include "linux/net/TelnetLine.h"
#include "linux/port/LineWait.h"
#include "pc/Line.h"
#include "support/Fail.h"

namespace {

constexpr size_t kLongestWire = 16 * 1024; // well inside a socket's buffer
constexpr size_t kMostCuts = 8;

struct Wire {
  int door = -1;
  int client = -1;
  Wire() {
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
      fuzz::fail("socketpair");
    door = fds[0];
    client = fds[1];
  }
  ~Wire() { ::close(client); } // the line owns the door's end
  Wire(const Wire&) = delete;
  Wire& operator=(const Wire&) = delete;
};

void writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written <= 0)
      fuzz::fail("the client could not write");
    bytes.remove_prefix(static_cast<size_t>(written));
  }
}

bool readable(int fd) {
  pollfd watch{fd, POLLIN, 0};
  return ::poll(&watch, 1, 0) > 0 && (watch.revents & POLLIN) != 0;
}

// What the client has been sent so far.
std::string clientReads(int fd) {
  std::string bytes;
  char buffer[4096];
  while (readable(fd)) {
    const ssize_t count = ::read(fd, buffer, sizeof buffer);
    if (count <= 0)
      break;
    bytes.append(buffer, static_cast<size_t>(count));
  }
  return bytes;
}

// Every byte the door can take now: it drains the line's queue, and has the line read
// again while the socket still holds some.
void doorTakes(lnx::LinuxLine& line, int doorFd, std::string& data) {
  for (;;) {
    while (std::optional<uint8_t> byte = line.receive())
      data += static_cast<char>(*byte);
    if (!readable(doorFd))
      return;
    lnx::waitOnLine(line, 0);
  }
}

struct Seen {
  std::string data;
  std::string replies;
};

using Mode = lnx::TelnetCodec::Mode;

Seen throughLine(const std::vector<std::string_view>& reads, Mode mode) {
  Wire wire;
  lnx::TelnetLine line(wire.door, wire.door, lnx::ByteStream::Ownership::Owned, 0, mode);
  lnx::TelnetCodec fresh(mode);
  if (clientReads(wire.client) != fresh.start())
    fuzz::fail("the opening negotiation is not the codec's");
  Seen seen;
  for (std::string_view part : reads) {
    writeAll(wire.client, part);
    doorTakes(line, wire.door, seen.data);
    seen.replies += clientReads(wire.client);
  }
  if (line.hasReceived())
    fuzz::fail("bytes left in the line after the door took all");
  if ((line.modemStatus() & pc::kLineDcd) == 0)
    fuzz::fail("the carrier fell on a connection still open");

  line.send(seen.data);
  line.flush();
  const std::string sent = clientReads(wire.client);
  if (sent != line.codec().toWire(seen.data))
    fuzz::fail("the door's bytes reached the client other than the codec gives them");
  if (mode == Mode::Active && sent != lnx::TelnetCodec::encode(seen.data))
    fuzz::fail("the door's bytes reached the client other than IAC-doubled");
  if (mode == Mode::Passive && !seen.replies.empty())
    fuzz::fail("a passive line answered the client");
  return seen;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0)
    return 0;
  const size_t cuts = data[0] % kMostCuts;
  if (size < 1 + cuts)
    return 0;
  std::string_view wire(reinterpret_cast<const char*>(data) + 1 + cuts, size - 1 - cuts);
  if (wire.size() > kLongestWire)
    return 0;

  std::vector<std::string_view> reads;
  std::string_view rest = wire;
  for (size_t i = 0; i < cuts && !rest.empty(); ++i) {
    const size_t length = std::min<size_t>(rest.size(), size_t{data[1 + i]} + 1);
    reads.push_back(rest.substr(0, length));
    rest.remove_prefix(length);
  }
  reads.push_back(rest);

  for (Mode mode : {Mode::Active, Mode::Passive}) {
    const Seen whole = throughLine({wire}, mode);
    const Seen split = throughLine(reads, mode);
    if (split.data != whole.data)
      fuzz::fail("split reads gave other data bytes than the whole");
    if (split.replies != whole.replies)
      fuzz::fail("split reads gave other replies than the whole");

    lnx::TelnetCodec codec(mode);
    codec.start();
    if (codec.decode(wire) != whole.data || codec.takeReplies() != whole.replies)
      fuzz::fail("the line gave other bytes or replies than the codec on the whole");
  }
  return 0;
}
