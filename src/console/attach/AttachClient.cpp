#include "console/attach/AttachClient.h"

#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <optional>
#include <string_view>
#include <vector>

#include "console/attach/AttachProtocol.h"
#include "console/attach/ConsoleConnect.h"
#include "console/screen/ConsoleScreen.h"
#include "console/screen/TerminalRenderer.h"
#include "linux/os/Signals.h"
#include "linux/os/TerminalGuard.h"
#include "linux/os/WriteAll.h"

namespace lnx {
namespace {

constexpr std::size_t kReceiveLimit = attach::kMaxBody + 1;
constexpr std::size_t kKeyChunk = 256;

// The screen's bytes go to the sysop's terminal as they come: only a door of the sysop's
// own user (or root's) may send them. The user that serves it, when it is another.
std::optional<uid_t> otherServingUser(int fd) {
  ucred peer{};
  socklen_t length = sizeof peer;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0)
    return static_cast<uid_t>(-1);
  if (peer.uid == geteuid() || peer.uid == 0)
    return std::nullopt;
  return peer.uid;
}

std::string userName(uid_t uid) {
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr)
    return found->pw_name;
  return "#" + std::to_string(uid); // sudo's form of a user with no name
}

// The door lets in only its own user: root too attaches as that user.
std::string otherUserText(const std::string& path, uid_t uid) {
  if (uid == static_cast<uid_t>(-1))
    return "gm_dt10 attach: cannot tell which user serves the console at " + path;
  const std::string name = userName(uid);
  return "gm_dt10 attach: the console at " + path + " is served by user " + name + " (uid " +
         std::to_string(uid) + "), and a door lets in only its own user: attach as " + name +
         ", sudo -u " + name + " gm_dt10 attach " + path;
}

bool sendMessage(int fd, const std::string& message) {
  ssize_t n = -1;
  do {
    n = ::send(fd, message.data(), message.size(), MSG_NOSIGNAL);
  } while (n < 0 && errno == EINTR);
  return n == static_cast<ssize_t>(message.size());
}

void writeOut(std::string_view bytes) { writeAll(STDOUT_FILENO, bytes); }

// How the session ended, and what the sysop is told once the terminal is back.
struct Ending {
  int status = 0;
  std::string message;
};

class Session {
 public:
  explicit Session(int fd) : fd_(fd) {}

  Ending run() {
    if (!sendMessage(fd_, attach::redrawMessage(TerminalRenderer::querySize(STDOUT_FILENO))))
      return {1, "gm_dt10 attach: the door closed the console"};
    for (;;) {
      std::array<pollfd, 3> fds{
          {{STDIN_FILENO, POLLIN, 0}, {fd_, POLLIN, 0}, {signalDescriptor(), POLLIN, 0}}};
      if (::poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR)
        return {1, std::string("gm_dt10 attach: ") + std::strerror(errno)};
      if (fds[2].revents != 0)
        drainSignalDescriptor();
      if (const int signal = pendingSignal(); signal != 0)
        return {0, "gm_dt10 attach: stopped by " + signalName(signal) + "; the chat goes on"};
      // Back from a stop, the shell's modes and writing are on the terminal: raw again,
      // and everything drawn again.
      const bool continued = takeContinued();
      if (continued)
        TerminalGuard::takeAgain();
      if ((takeWindowResize() || continued) &&
          !sendMessage(fd_, attach::redrawMessage(TerminalRenderer::querySize(STDOUT_FILENO))))
        return {0, "gm_dt10 attach: the door closed the console"};
      if (fds[1].revents != 0) {
        if (std::optional<Ending> ending = fromDoor())
          return *ending;
      }
      if (fds[0].revents != 0) {
        if (std::optional<Ending> ending = fromKeyboard())
          return *ending;
      }
    }
  }

 private:
  std::optional<Ending> fromDoor() {
    char buffer[kReceiveLimit];
    const ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR)
      return std::nullopt;
    if (n <= 0)
      return Ending{0, "gm_dt10 attach: the door closed the console"};
    const std::string_view message(buffer, static_cast<std::size_t>(n));
    if (message.front() == attach::kScreen) {
      writeOut(message.substr(1));
    } else if (message.front() == attach::kFarewell) {
      // The door's last word: it closes the console after it.
      farewell_ = std::string(message.substr(1));
      refused_ = !drawn_;
      return Ending{refused_ ? 1 : 0, {}};
    }
    drawn_ = drawn_ || message.front() == attach::kScreen;
    return std::nullopt;
  }

  std::optional<Ending> fromKeyboard() {
    char buffer[kKeyChunk];
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN))
      return std::nullopt;
    if (n <= 0)
      return Ending{0, "gm_dt10 attach: detached (end of input); the chat goes on"};
    std::string_view keys(buffer, static_cast<std::size_t>(n));
    const auto detach = keys.find(attach::kDetachKey);
    const std::string_view sent = keys.substr(0, detach);
    if (!sent.empty() && !sendMessage(fd_, attach::kKeys + std::string(sent)))
      return Ending{0, "gm_dt10 attach: the door closed the console"};
    if (detach != std::string_view::npos)
      return Ending{0, "gm_dt10 attach: detached; the chat goes on"};
    return std::nullopt;
  }

 public:
  // The door's last word: its farewell, or the refusal of a console in use.
  Ending finalWord(Ending ending) const {
    if (!farewell_.empty()) {
      ending.message = "gm_dt10 attach: " + farewell_;
      if (refused_)
        ending.status = 1;
    }
    return ending;
  }
  // Drawn on, and not left by the door's own finishing bytes.
  bool leftMidScreen() const { return drawn_ && farewell_.empty(); }

 private:
  int fd_;
  bool drawn_ = false;
  bool refused_ = false;
  std::string farewell_;
};

} // namespace

int runAttachClient(const std::string& path, std::string* lastWord) {
  const auto say = [lastWord](const std::string& text) {
    if (lastWord != nullptr)
      *lastWord = text;
    else
      std::cerr << text << "\n";
  };
  const int fd = connectToConsole(path, false);
  if (fd < 0) {
    const std::string why = std::strerror(errno);
    say("gm_dt10 attach: cannot reach the console at " + path + ": " + why);
    return 1;
  }
  if (const std::optional<uid_t> other = otherServingUser(fd)) {
    close(fd);
    say(otherUserText(path, *other));
    return 1;
  }
  Ending ending;
  {
    std::optional<TerminalGuard> guard;
    installSignalHandlers();
    if (isatty(STDIN_FILENO))
      guard.emplace(STDIN_FILENO);
    Session session(fd);
    ending = session.finalWord(session.run());
    // The sysop's shell goes on below the screen (a door that ends the chat places it
    // there itself).
    if (session.leftMidScreen())
      writeOut("\x1b[0m\x1b[" + std::to_string(ConsoleScreen::kRows) + ";1H\r\n\x1b[2K");
    removeSignalHandlers();
  }
  close(fd);
  say(ending.message);
  return ending.status;
}

} // namespace lnx
