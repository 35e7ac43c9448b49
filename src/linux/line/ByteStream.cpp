#include "linux/line/ByteStream.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lnx {

ByteStream::ByteStream(int readFd, int writeFd, Ownership ownership, EndOfFile endOfFile)
    : readFd(readFd), writeFd(writeFd), reader(prepare(readFd)),
      writer(writeFd == readFd ? reader : prepare(writeFd)), ownership(ownership),
      endOfFile(endOfFile) {}

ByteStream::~ByteStream() {
  // The door's last words (its closing line) still go out, within a bound. Closing
  // leaves the call to whoever else holds it: a BBS that handed the door its caller
  // keeps the connection when the door returns.
  drain(kCloseDrainMs);
  release();
}

ByteStream::Descriptor ByteStream::prepare(int fd) {
  Descriptor descriptor;
  descriptor.fd = fd;
  struct stat info {};
  descriptor.socket = fstat(fd, &info) == 0 && S_ISSOCK(info.st_mode);
  descriptor.savedFlags = fcntl(fd, F_GETFL);
  if (descriptor.savedFlags >= 0) {
    fcntl(fd, F_SETFL, descriptor.savedFlags | O_NONBLOCK);
  }
  return descriptor;
}

void ByteStream::restore(const Descriptor& descriptor) const {
  if (descriptor.savedFlags >= 0) {
    fcntl(descriptor.fd, F_SETFL, descriptor.savedFlags);
  }
}

std::string_view ByteStream::readSome(std::size_t mostBytes) {
  if (!isOpen || mostBytes == 0) {
    return {};
  }
  ssize_t count = 0;
  do {
    count = read(readFd, in.data(), std::min(mostBytes, in.size()));
  } while (count < 0 && errno == EINTR);
  if (count > 0) {
    return {in.data(), static_cast<std::size_t>(count)};
  }
  bool nothingYet = count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  if (!nothingYet && endOfFile == EndOfFile::EndsStream) {
    hangUp();
  }
  return {};
}

void ByteStream::queue(std::string_view bytes) {
  if (!isOpen) {
    return;
  }
  // The UART hands its bytes over one at a time: one byte is a push, not a copy.
  if (bytes.size() == 1) {
    out.push_back(bytes.front());
  } else {
    out.append(bytes);
  }
  if (out.size() >= kSendBoundBytes) {
    flush();
  }
  if (out.size() > kOutLimitBytes) {
    flush();
    if (out.size() > kOutLimitBytes) {
      hangUp();
    }
  }
}

long ByteStream::writeOnce(const char* bytes, std::size_t count) {
  if (writer.socket) {
    // MSG_NOSIGNAL: a gone peer is an EPIPE here, not a SIGPIPE for the whole door.
    return send(writeFd, bytes, count, MSG_NOSIGNAL);
  }
  return write(writeFd, bytes, count);
}

void ByteStream::flush() {
  std::size_t done = 0;
  while (isOpen && done < out.size()) {
    long count = writeOnce(out.data() + done, out.size() - done);
    if (count > 0) {
      done += static_cast<std::size_t>(count);
    } else if (count < 0 && errno == EINTR) {
      continue;
    } else if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      break;
    } else if (endOfFile == EndOfFile::EndsStream) {
      hangUp();
    } else {
      break;
    }
  }
  if (isOpen) {
    out.erase(0, done);
  }
}

void ByteStream::watch(PollSet& set, bool wantInput) {
  readWatch = writeWatch = PollSet::kNone;
  if (!isOpen) {
    return;
  }
  const bool wantOutput = !out.empty();
  // A pty master without a peer reports POLLHUP all the time: its hang-up is not an event.
  const short hangUps = endOfFile == EndOfFile::EndsStream ? POLLRDHUP : 0;
  const short readEvents = static_cast<short>(hangUps | (wantInput ? POLLIN : 0));
  if (writeFd == readFd) {
    readWatch = writeWatch =
        set.add(readFd, static_cast<short>(readEvents | (wantOutput ? POLLOUT : 0)));
    return;
  }
  readWatch = set.add(readFd, readEvents);
  if (wantOutput) {
    writeWatch = set.add(writeFd, POLLOUT);
  }
}

ByteStream::Readiness ByteStream::readiness(const PollSet& set) const {
  Readiness readiness;
  if (!isOpen) {
    return readiness;
  }
  constexpr short kGone = POLLHUP | POLLRDHUP | POLLERR | POLLNVAL;
  const short reading = set.revents(readWatch);
  const short writing = set.revents(writeWatch);
  readiness.readable = reading & POLLIN;
  readiness.writable = writing & POLLOUT;
  readiness.hungUp = (reading | writing) & kGone;
  return readiness;
}

void ByteStream::hangUp() {
  if (!isOpen) {
    return;
  }
  if (reader.socket) {
    shutdown(readFd, SHUT_RDWR);
  }
  if (writer.socket && writeFd != readFd) {
    shutdown(writeFd, SHUT_RDWR);
  }
  release();
}

void ByteStream::release() {
  if (!isOpen) {
    return;
  }
  isOpen = false;
  out.clear();
  if (ownership == Ownership::Owned) {
    close(readFd);
    if (writeFd != readFd) {
      close(writeFd);
    }
    return;
  }
  // Reverse order: stdin and stdout may share one open file, whose flags the reader
  // saw first.
  if (writeFd != readFd) {
    restore(writer);
  }
  restore(reader);
}

void ByteStream::drain(int timeoutMs) {
  flush();
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (isOpen && !out.empty()) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        until - std::chrono::steady_clock::now());
    pollfd watch{writeFd, POLLOUT, 0};
    if (left.count() <= 0 || poll(&watch, 1, static_cast<int>(left.count())) <= 0) {
      return;
    }
    flush();
  }
}

} // namespace lnx
