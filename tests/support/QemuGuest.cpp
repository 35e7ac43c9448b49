/*
 * Builds a guest image and boots it in QEMU, with Unix sockets in the work directory for its
 * consoles, its line and QMP control. Starting it spawns QEMU, waits for its output to announce
 * the sockets, connects to them, completes the QMP handshake and only then lets the guest run.
 * Each connection is a GuestStream that gathers what it receives in one growing buffer, so a
 * search also sees text from earlier reads, while qmp keeps its own read position. QEMU's output
 * pipe also serves as the sign of its exit, after which the process is reaped.
 */
#include "support/QemuGuest.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "support/Tmux.h"

extern char** environ;

namespace guest {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

int connectTo(const fs::path& path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string name = path.string();
  // The name must be shorter than sun_path to leave room for its closing zero, which the copy of
  // size() + 1 bytes brings along.
  if (fd < 0 || name.size() >= sizeof address.sun_path) {
    if (fd >= 0)
      close(fd);
    return -1;
  }
  std::memcpy(address.sun_path, name.c_str(), name.size() + 1);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

Millis left(Clock::time_point end) {
  return std::chrono::duration_cast<Millis>(end - Clock::now());
}

} // namespace

GuestStream::~GuestStream() {
  if (fd_ >= 0)
    close(fd_);
}

GuestStream::GuestStream(GuestStream&& other) noexcept
    : fd_(other.fd_), ended_(other.ended_), received_(std::move(other.received_)) {
  // The source gives up the descriptor, or both destructors would close it.
  other.fd_ = -1;
}

GuestStream& GuestStream::operator=(GuestStream&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0)
      close(fd_);
    fd_ = other.fd_;
    ended_ = other.ended_;
    received_ = std::move(other.received_);
    other.fd_ = -1;
  }
  return *this;
}

void GuestStream::send(std::string_view bytes) {
  while (fd_ >= 0 && !bytes.empty()) {
    // No SIGPIPE when QEMU has gone: the test reports that instead.
    const ssize_t count = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (count < 0 && errno == EINTR)
      continue;
    if (count <= 0)
      return;
    bytes.remove_prefix(static_cast<std::size_t>(count));
  }
}

// True means the caller may try again, even when a signal cut the wait short and no bytes came;
// false means a timeout, a failure or the end of the stream.
bool GuestStream::readSome(Millis bound) {
  if (fd_ < 0 || ended_)
    return false;
  pollfd watch{fd_, POLLIN, 0};
  // A negative timeout would make poll wait without end, so a deadline already passed becomes a
  // single look.
  const int ready = poll(&watch, 1, static_cast<int>(std::max<Millis::rep>(bound.count(), 0)));
  if (ready < 0 && errno == EINTR)
    return true;
  if (ready <= 0)
    return false;
  char chunk[65536];
  const ssize_t count = read(fd_, chunk, sizeof chunk);
  if (count < 0 && (errno == EINTR || errno == EAGAIN))
    return true;
  if (count <= 0) {
    ended_ = true;
    return false;
  }
  received_.append(chunk, static_cast<std::size_t>(count));
  return true;
}

// Looks through everything received since the stream began, so text that came during an earlier
// wait counts at once.
bool GuestStream::waitFor(std::string_view text, Millis bound) {
  const Clock::time_point end = Clock::now() + bound;
  while (received_.find(text) == std::string::npos) {
    if (ended_ || left(end) <= 0ms || !readSome(left(end)))
      return received_.find(text) != std::string::npos;
  }
  return true;
}

bool GuestStream::waitForEnd(Millis bound) {
  const Clock::time_point end = Clock::now() + bound;
  while (!ended_ && left(end) > 0ms)
    readSome(left(end));
  return ended_;
}

void GuestStream::takeWaiting() {
  while (readSome(0ms)) {
  }
}

GuestBuild buildGuest(const std::string& script, const fs::path& guestDir) {
  // The script and directory travel as $0 and $1, so spaces in them need no quoting. Status 3 puts
  // the output in missing, any other nonzero status puts it in error.
  const e2e::ProgramResult run =
      e2e::runProgram({"bash", "-c", "\"$0\" \"$1\" 2>&1", script, guestDir.string()});
  GuestBuild result;
  result.built = run.status == 0;
  if (run.status == 3)
    result.missing = run.output;
  else if (run.status != 0)
    result.error = run.output;
  return result;
}

QemuGuest::QemuGuest(fs::path guestDir, fs::path workDir, fs::path share)
    : guestDir_(std::move(guestDir)), workDir_(std::move(workDir)), share_(std::move(share)) {}

// Asks QEMU to quit over QMP first; without an answer within 5 seconds and an exit within 10 more,
// it kills the process and reaps it.
QemuGuest::~QemuGuest() {
  if (pid_ <= 0)
    return;
  if (!qmp("{\"execute\":\"quit\"}", 5s).empty() && waitForExit(10s))
    return;
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
}

std::string QemuGuest::start(Millis bound) {
  const Clock::time_point end = Clock::now() + bound;
  auto socket = [this](const char* name) { return (workDir_ / name).string(); };
  // For example, con, console.sock and off give "socket,id=con,path=", the socket's path, then
  // ",server=on,wait=off".
  auto server = [&](const char* id, const char* name, const char* wait) {
    return std::string("socket,id=") + id + ",path=" + socket(name) + ",server=on,wait=" + wait;
  };
  // QEMU waits for the QMP connection before it starts the machine, and -S keeps the
  // guest from running until "cont": so every socket is connected before the guest can
  // write to it (a socket line with no peer drops what the guest sends).
  // One option and its value to a line.
  // clang-format off
  std::vector<std::string> args = {
      "qemu-system-x86_64",
      "-accel", "tcg",
      "-smp", "2",
      "-m", "256",
      "-nodefaults", "-no-user-config", "-display", "none", "-no-reboot", "-S",
      // The demo BBS logs its caller on at the host's local time.
      "-rtc", "base=localtime",
      "-kernel", (guestDir_ / "vmlinux").string(),
      "-initrd", (guestDir_ / "initramfs.cpio.gz").string(),
      "-append", "console=ttyS0 quiet loglevel=3 panic=-1",
      "-chardev", server("con", "console.sock", "off"),
      "-serial", "chardev:con",
      "-chardev", server("line", "line.sock", "off"),
      "-serial", "chardev:line",
      "-device", "virtio-serial-pci",
      "-chardev", server("sysop", "sysop.sock", "off"),
      "-device", "virtconsole,chardev=sysop",
      "-virtfs", "local,path=" + share_.string() + ",mount_tag=share,security_model=none,id=share",
      "-qmp", "unix:" + socket("qmp.sock") + ",server=on,wait=on"};
  // clang-format on

  int out[2];
  // Close-on-exec keeps the raw pipe ends out of QEMU; the copies that the spawn actions put on
  // standard output and error stay open.
  if (pipe2(out, O_CLOEXEC) != 0)
    return "cannot make a pipe";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
  const int spawned = posix_spawnp(&pid_, args[0].c_str(), &actions, nullptr,
                                   e2e::argvPointers(args).data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // While the parent held this write end, the pipe could not end at QEMU's exit, and waitForExit
  // would time out.
  close(out[1]);
  qemuOutput_ = GuestStream(out[0]);
  // posix_spawnp returns the error number itself; pid_ becomes -1 so that the destructor has no
  // process to end.
  if (spawned != 0) {
    pid_ = -1;
    return std::string("cannot start qemu-system-x86_64: ") + std::strerror(spawned);
  }

  if (!qemuOutput_.waitFor("QEMU waiting for connection on", left(end)))
    return "QEMU did not open its sockets: " + output();
  console_ = GuestStream(connectTo(socket("console.sock")));
  line_ = GuestStream(connectTo(socket("line.sock")));
  sysop_ = GuestStream(connectTo(socket("sysop.sock")));
  qmp_ = GuestStream(connectTo(socket("qmp.sock")));
  if (!qmp_.waitFor("\"QMP\"", left(end)))
    return "no QMP greeting: " + output();
  if (qmp("{\"execute\":\"qmp_capabilities\"}").find("\"return\"") == std::string::npos)
    return "QMP refused its capabilities: " + output();
  // The listeners take their connections in QEMU's main loop, which runs from here on.
  const bool connected = e2e::waitUntil(
      [&] {
        // A chardev without a peer is listed as disconnected, so the query is repeated until none
        // is.
        const std::string devices = qmp("{\"execute\":\"query-chardev\"}");
        return devices.find("\"return\"") != std::string::npos &&
               devices.find("disconnected:") == std::string::npos;
      },
      left(end));
  if (!connected)
    return "QEMU did not take the connections: " + qmp("{\"execute\":\"query-chardev\"}");
  if (qmp("{\"execute\":\"cont\"}").find("\"return\"") == std::string::npos)
    return "the machine did not start: " + output();
  return {};
}

// Sends one command and returns the next line holding "return" or "error", or nothing at the
// bound. Other lines, such as events, are passed over; qmpRead_ marks where the next unread line
// starts.
std::string QemuGuest::qmp(const std::string& command, Millis bound) {
  const Clock::time_point end = Clock::now() + bound;
  qmp_.send(command + "\n");
  while (true) {
    const std::string& text = qmp_.received();
    const std::size_t newline = text.find('\n', qmpRead_);
    if (newline == std::string::npos) {
      if (left(end) <= 0ms || !qmp_.readSome(left(end)))
        return {};
      continue;
    }
    const std::string answer = text.substr(qmpRead_, newline - qmpRead_);
    qmpRead_ = newline + 1;
    if (answer.find("\"return\"") != std::string::npos ||
        answer.find("\"error\"") != std::string::npos)
      return answer;
  }
}

bool QemuGuest::waitForExit(Millis bound) {
  if (pid_ <= 0)
    return true;
  // QEMU's output pipe ends when QEMU does.
  if (!qemuOutput_.waitForEnd(bound))
    return false;
  waitpid(pid_, nullptr, 0);
  // The system may reuse a reaped pid, so forgetting it keeps the destructor from signalling
  // another process.
  pid_ = -1;
  return true;
}

std::string QemuGuest::output() {
  qemuOutput_.takeWaiting();
  return qemuOutput_.received();
}

} // namespace guest
