#pragma once
// A small QEMU guest (built by tools/make-serial-guest) for tests that need a real kernel
// driver: its console (ttyS0), its second 8250 port (ttyS1, "line") and a virtio console
// (hvc0, "sysop") each on a Unix socket the test is connected to before the guest runs
// its first instruction, a folder of the host shared as /share, and QEMU's control
// socket (QMP) to change what the line is attached to. Every wait is bounded.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace guest {

using namespace std::chrono_literals;
using Millis = std::chrono::milliseconds;

// One connected stream socket (or, for reading only, a pipe) and what has come from it
// so far.
class GuestStream {
 public:
  GuestStream() = default;
  explicit GuestStream(int fd) : fd_(fd) {}
  ~GuestStream();
  GuestStream(GuestStream&& other) noexcept;
  GuestStream& operator=(GuestStream&& other) noexcept;

  void send(std::string_view bytes);
  // Reads until the bytes received since the start hold text; false at the end of the
  // stream or when the bound has passed.
  bool waitFor(std::string_view text, Millis bound);
  // Reads what comes until the peer closes the stream.
  bool waitForEnd(Millis bound);
  // Reads for as long as anything is already waiting.
  void takeWaiting();
  // One read, waiting up to the bound; false at the end of the stream or when nothing came.
  bool readSome(Millis bound);
  bool ended() const { return ended_; }
  const std::string& received() const { return received_; }

 private:
  int fd_ = -1;
  bool ended_ = false;
  std::string received_;
};

// Builds (or reuses) the guest in guestDir with the script; the reason it cannot when the
// packages it is made from are not installed, or an error when the build failed.
struct GuestBuild {
  bool built = false;
  std::string missing; // set when the Debian packages are not there
  std::string error;   // set when the script failed otherwise
};
GuestBuild buildGuest(const std::string& script, const std::filesystem::path& guestDir);

class QemuGuest {
 public:
  // workDir holds the sockets; share is the folder the guest mounts at /share.
  QemuGuest(std::filesystem::path guestDir, std::filesystem::path workDir,
            std::filesystem::path share);
  ~QemuGuest(); // quits QEMU through QMP, or kills it by its pid
  QemuGuest(const QemuGuest&) = delete;
  QemuGuest& operator=(const QemuGuest&) = delete;

  // Starts QEMU (TCG, 2 cores), connects to every socket and lets the guest run. Empty
  // on success, else what went wrong with QEMU's own output.
  std::string start(Millis bound);

  GuestStream& console() { return console_; }
  GuestStream& line() { return line_; }
  GuestStream& sysop() { return sysop_; }

  // Sends one QMP command (a JSON object) and gives QEMU's answer: the "return" or
  // "error" line, events skipped; empty when none came within the bound.
  std::string qmp(const std::string& command, Millis bound = 10s);

  // Waits for QEMU to end (the guest powers itself off); true when it did.
  bool waitForExit(Millis bound);
  // QEMU's own standard output and error so far.
  std::string output();

 private:
  std::filesystem::path guestDir_;
  std::filesystem::path workDir_;
  std::filesystem::path share_;
  pid_t pid_ = -1;
  GuestStream qemuOutput_;
  GuestStream console_;
  GuestStream line_;
  GuestStream sysop_;
  GuestStream qmp_;
  std::size_t qmpRead_ = 0;
};

} // namespace guest
