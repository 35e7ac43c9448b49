#pragma once
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "linux/wait/PollSet.h"

namespace lnx {

// Non-blocking bytes over a descriptor pair (one socket, or stdin and stdout): reads into a
// buffer it keeps, and an out buffer written in batches, at the flush points and at a
// size bound. Descriptors are read and written only when the machine's wait said they
// were ready, and only the wait learns of a hang-up.
//
// The stream ends for good at end of file, a reset, a broken pipe, or when the peer has
// left an out buffer of kOutLimitBytes unread: a peer that takes nothing for that long
// is a dead carrier, and holding more would only grow memory.
class ByteStream {
 public:
  static constexpr std::size_t kOutLimitBytes = std::size_t{1} << 20;
  static constexpr std::size_t kReadChunkBytes = 4096;
  // Queued bytes past this go out without waiting for a flush point.
  static constexpr std::size_t kSendBoundBytes = 16 * 1024;
  static constexpr int kCloseDrainMs = 2000;

  enum class Ownership { Owned, Borrowed };         // Borrowed: never closed, flags restored
  enum class EndOfFile { EndsStream, MeansNoPeer }; // a pty master reads EIO/0 sometimes

  ByteStream(int readFd, int writeFd, Ownership ownership,
             EndOfFile endOfFile = EndOfFile::EndsStream);
  ~ByteStream();
  ByteStream(const ByteStream&) = delete;
  ByteStream& operator=(const ByteStream&) = delete;

  // One read of at most mostBytes of what the descriptor holds now, valid until the next
  // read; empty when nothing arrived or it ended.
  std::string_view readSome(std::size_t mostBytes = kReadChunkBytes);
  // Appends to the out buffer; ends the stream when the peer has left too much unread.
  void queue(std::string_view bytes);
  // Writes as much of the out buffer as the descriptor takes now, keeping the rest.
  void flush();
  void discardOutput() { out.clear(); }
  std::size_t pendingOutBytes() const { return out.size(); }

  // What a wait should watch: readable when wantInput, writable while the out buffer
  // holds bytes, and always the peer's hang-up.
  void watch(PollSet& set, bool wantInput);
  struct Readiness {
    bool readable = false;
    bool writable = false;
    bool hungUp = false; // hang-up, shut-down or error reported
  };
  // What the wait said about the descriptors watch() added.
  Readiness readiness(const PollSet& set) const;
  bool open() const { return isOpen; }
  // Shuts the connection down for everyone holding it, then releases it.
  void hangUp();
  // Stops using the descriptors: closes owned ones, gives borrowed ones their flags back.
  void release();
  // Flushes, waiting up to timeoutMs for the peer to take the rest.
  void drain(int timeoutMs);
  int readDescriptor() const { return isOpen ? readFd : -1; }

 private:
  struct Descriptor {
    int fd = -1;
    int savedFlags = -1;
    bool socket = false;
  };
  static Descriptor prepare(int fd);
  void restore(const Descriptor& descriptor) const;
  long writeOnce(const char* bytes, std::size_t count);

  int readFd;
  int writeFd;
  Descriptor reader;
  Descriptor writer;
  Ownership ownership;
  EndOfFile endOfFile;
  bool isOpen = true;
  std::string out;
  std::array<char, kReadChunkBytes> in{};
  std::size_t readWatch = PollSet::kNone;
  std::size_t writeWatch = PollSet::kNone;
};

} // namespace lnx
