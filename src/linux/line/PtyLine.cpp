#include "linux/line/PtyLine.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <termios.h>
#include <unistd.h>

namespace lnx {
namespace {

// How often a wait for the peer looks at the master; poll() cannot wait for a hang-up
// to end, only for one to begin.
constexpr int kPeerCheckIntervalMs = 50;

std::runtime_error ptyError(const char* what) {
  return std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

void makeSlaveRaw(const char* slave) {
  int fd = open(slave, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    throw ptyError("cannot open the pty's slave");
  }
  termios raw{};
  if (tcgetattr(fd, &raw) == 0) {
    cfmakeraw(&raw);
    tcsetattr(fd, TCSANOW, &raw);
  }
  close(fd);
}

} // namespace

PtyLine::PtyLine(std::ostream& names, uint32_t bitsPerSecond) : QueuedLine(bitsPerSecond) {
  master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0) {
    throw ptyError("cannot make a pty");
  }
  const char* slave = nullptr;
  if (grantpt(master) != 0 || unlockpt(master) != 0 || (slave = ptsname(master)) == nullptr) {
    auto error = ptyError("cannot unlock the pty");
    close(master);
    throw error;
  }
  name = slave;
  try {
    makeSlaveRaw(slave);
  } catch (...) {
    close(master);
    throw;
  }
  stream = std::make_unique<ByteStream>(master, master, ByteStream::Ownership::Owned,
                                        ByteStream::EndOfFile::MeansNoPeer);
  names << "pty: " << name << std::endl;
}

PtyLine::~PtyLine() = default;

bool PtyLine::peerPresentNow() const {
  if (!stream->open()) {
    return false;
  }
  pollfd watch{master, POLLIN, 0};
  return poll(&watch, 1, 0) >= 0 && !(watch.revents & (POLLHUP | POLLERR | POLLNVAL));
}

bool PtyLine::waitForPeer(int interruptFd) {
  while (!(peer = peerPresentNow())) {
    if (!stream->open()) {
      return false;
    }
    pollfd watch{interruptFd, POLLIN, 0};
    int ready = poll(&watch, interruptFd >= 0 ? 1 : 0, kPeerCheckIntervalMs);
    if (ready > 0) {
      return false;
    }
  }
  return true;
}

void PtyLine::send(std::string_view bytes) {
  if (stream->pendingOutBytes() + bytes.size() > ByteStream::kOutLimitBytes) {
    flush();
  }
  QueuedLine::send(bytes);
}

void PtyLine::flush() {
  if (peer) {
    stream->flush();
  } else {
    stream->discardOutput();
  }
}

uint8_t PtyLine::modemStatus() {
  return peer && stream->open() ? pc::kLineCts | pc::kLineDsr | pc::kLineDcd : pc::kLineCts;
}

void PtyLine::setModemControl(uint8_t lines) {
  if (!(lines & pc::kLineDtr)) {
    stream->hangUp();
    peer = false;
  }
}

void PtyLine::watch(PollSet& set) {
  watched = peer && stream->open();
  if (watched) {
    QueuedLine::watch(set);
  }
}

void PtyLine::ready(const PollSet& set) {
  if (!watched) {
    peer = peerPresentNow();
    return;
  }
  // Without a peer the master reads EIO, which the stream takes as nothing yet.
  QueuedLine::ready(set);
}

bool PtyLine::forgetPeer() {
  // The slave may be opened again: the master stays, what was for this peer goes.
  peer = false;
  stream->discardOutput();
  return true;
}

} // namespace lnx
