// What the door sends to a caller who reads slowly: a long burst starts to leave before
// the door's flush, and what the caller could not take yet leaves as the caller reads,
// with no further flush from the door (an idle door only waits); the door's last words
// leave though the door closes the line without a flush.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "linux/line/StreamLine.h"
#include "support/LinePeer.h"

namespace {

struct Caller {
  Caller() {
    int ends[2];
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
    peer = ends[1];
    line =
        std::make_unique<lnx::StreamLine>(ends[0], ends[0], lnx::ByteStream::Ownership::Owned, 0);
  }
  ~Caller() {
    line.reset();
    close(peer);
  }
  int peer = -1;
  std::unique_ptr<lnx::StreamLine> line;
};

std::string screenful(std::size_t size) {
  std::string bytes;
  for (int i = 0; bytes.size() < size; ++i)
    bytes += "\x1b[" + std::to_string(i % 25 + 1) + ";1Hline " + std::to_string(i) + "\r\n";
  return bytes.substr(0, size);
}

TEST(SendQueue, ALongBurstLeavesBeforeTheFlush) {
  Caller caller;
  const std::string burst = screenful(64 * 1024);
  for (std::size_t at = 0; at < burst.size(); at += 64)
    caller.line->send(std::string_view(burst).substr(at, 64));
  EXPECT_TRUE(linetest::readable(caller.peer, 0)) << "all of it held for the flush";
}

TEST(SendQueue, WhatTheCallerCouldNotTakeLeavesAsTheCallerReads) {
  Caller caller;
  const std::string big = screenful(600 * 1024); // more than the connection holds
  caller.line->send(big);
  caller.line->flush();
  std::string got;
  for (int quiet = 0; got.size() < big.size() && quiet < 3;) {
    linetest::look(*caller.line, 100); // the machine's wait: no flush of the door's
    const std::string part = linetest::readSome(caller.peer, 100);
    got += part;
    quiet = part.empty() ? quiet + 1 : 0;
  }
  EXPECT_EQ(got.size(), big.size());
  EXPECT_TRUE(got == big) << "the bytes differ";
}

TEST(SendQueue, TheLastWordsLeaveWhenTheLineCloses) {
  Caller caller;
  caller.line->send("\r\nNO CARRIER\r\n");
  caller.line.reset();
  EXPECT_EQ(linetest::readBytes(caller.peer, 14), "\r\nNO CARRIER\r\n");
}

} // namespace
