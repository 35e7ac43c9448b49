#pragma once
// The far end of a real line in tests: bounded waits on descriptors, never sleeps.
#include <cerrno>
#include <optional>
#include <poll.h>
#include <string>
#include <string_view>
#include <unistd.h>

#include "linux/port/LineWait.h"

namespace linetest {

constexpr int kWaitMs = 2000;

inline bool readable(int fd, int timeoutMs = kWaitMs) {
  pollfd watch{fd, POLLIN, 0};
  return poll(&watch, 1, timeoutMs) > 0;
}

inline void writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t count = write(fd, bytes.data(), bytes.size());
    if (count < 0 && errno == EINTR) {
      continue;
    }
    if (count <= 0) {
      return;
    }
    bytes.remove_prefix(static_cast<std::size_t>(count));
  }
}

// Reads until count bytes have come, the end of file, or a quiet spell of timeoutMs.
inline std::string readBytes(int fd, std::size_t count, int timeoutMs = kWaitMs) {
  std::string got;
  char chunk[4096];
  while (got.size() < count && readable(fd, timeoutMs)) {
    ssize_t n = read(fd, chunk, std::min(sizeof chunk, count - got.size()));
    if (n <= 0) {
      break;
    }
    got.append(chunk, static_cast<std::size_t>(n));
  }
  return got;
}

// One read of whatever is there now (empty at end of file or after timeoutMs).
inline std::string readSome(int fd, int timeoutMs = kWaitMs) {
  char chunk[65536];
  if (!readable(fd, timeoutMs)) {
    return {};
  }
  ssize_t n = read(fd, chunk, sizeof chunk);
  return n > 0 ? std::string(chunk, static_cast<std::size_t>(n)) : std::string();
}

// Takes count bytes from the line, letting it wait on its descriptors between tries.
inline std::string receiveBytes(lnx::LinuxLine& line, std::size_t count, int timeoutMs = kWaitMs) {
  std::string got;
  while (got.size() < count) {
    if (std::optional<uint8_t> byte = line.receive()) {
      got += static_cast<char>(*byte);
      continue;
    }
    if (!lnx::waitOnLine(line, timeoutMs)) {
      break;
    }
  }
  return got;
}

// One look of the line at its descriptors, as the machine's wait gives it: takes what has
// arrived and notes a hang-up. False when the line has nothing left to watch.
inline bool look(lnx::LinuxLine& line, int timeoutMs = 0) {
  lnx::PollSet set;
  line.watch(set);
  if (set.empty()) {
    line.ready(set);
    return false;
  }
  poll(set.data(), set.size(), timeoutMs);
  line.ready(set);
  return true;
}

} // namespace linetest
