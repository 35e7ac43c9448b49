/*
 * Carries one console connection through the caller's poll loop: watch() adds the descriptor to
 * the poll list, ready() then drains what arrived into the screen, and type() sends keys back.
 * Whichever call finds the connection gone goes through end(), after which nothing more is read or
 * sent.
 */
#include "app/desk/ChatLink.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "app/desk/ConsoleConnection.h"
#include "console/attach/AttachProtocol.h"

namespace lnx::desk {

ChatLink::ChatLink(const std::string& path) : fd_(connectToDoor(path)) {
  if (fd_ < 0)
    throw std::runtime_error("cannot reach the console at " + path + ": " + std::strerror(errno));
  const std::string redraw =
      attach::redrawMessage(TerminalSize{AttachScreen::kRows, AttachScreen::kColumns});
  if (!attach::sendMessage(fd_, redraw[0], redraw.substr(1))) {
    // The destructor does not run when the constructor throws, so the descriptor is closed here.
    close(fd_);
    throw std::runtime_error("the door closed the console at " + path);
  }
}

ChatLink::~ChatLink() {
  if (fd_ >= 0)
    close(fd_);
}

void ChatLink::watch(std::vector<pollfd>& fds) {
  index_ = fds.size();
  fds.push_back({fd_, POLLIN, 0});
}

bool ChatLink::ready(const std::vector<pollfd>& fds) {
  if (fd_ < 0 || index_ >= fds.size() || fds[index_].fd != fd_ || fds[index_].revents == 0)
    return false;
  bool changed = false;
  char buffer[attach::kMaxBody + 1];
  // At most 64 reads a turn, so a busy door cannot hold the caller's loop; what is left makes the
  // next poll report again.
  for (int read = 0; read < 64 && fd_ >= 0; ++read) {
    const ssize_t n = recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
      break;
    if (n <= 0) {
      end("the door closed the console");
      return true;
    }
    const std::string_view body(buffer + 1, static_cast<std::size_t>(n - 1));
    if (buffer[0] == attach::kScreen) {
      screen_.feed(body);
      drawn_ = true;
      changed = true;
    } else if (buffer[0] == attach::kFarewell) {
      end(std::string(body));
      return true;
    }
  }
  return changed;
}

void ChatLink::type(const std::string& keys) {
  if (fd_ >= 0 && !keys.empty() && !attach::sendMessage(fd_, attach::kKeys, keys))
    end("the door closed the console");
}

void ChatLink::end(std::string why) {
  if (fd_ >= 0)
    close(fd_);
  // poll skips a negative descriptor, so watch() may still be called after the end.
  fd_ = -1;
  ended_ = std::move(why);
}

} // namespace lnx::desk
