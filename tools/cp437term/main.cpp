// cp437term PROGRAM [ARGS...]: runs PROGRAM on a pty of its own and shows what it writes,
// taken as CP437, on this UTF-8 terminal; what is typed here reaches it as CP437. The
// controls pass as they are. It is what `luit -encoding CP437` does for a test caller, in a
// form that does not depend on which luit a machine has (Debian's x11-utils brings an old
// one without CP437, and the luit package cannot be installed beside it).
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <string_view>

#include "linux/os/WriteAll.h"
#include "linux/text/Cp437.h"
#include "linux/text/Utf8.h"

namespace {

// The program's bytes as this terminal shows them: the controls unchanged, every byte from
// 0x80 up as its CP437 character.
std::string shown(std::string_view bytes) {
  std::string out;
  for (const char c : bytes) {
    const auto byte = static_cast<uint8_t>(c);
    if (byte < 0x80)
      out += c;
    else
      lnx::appendUtf8(out, lnx::cp437ToUnicode(byte));
  }
  return out;
}

// What is typed here as the program's bytes: a character CP437 lacks becomes "?".
std::string typed(std::string_view bytes, lnx::Utf8Decoder& decoder) {
  std::u32string characters;
  for (const char c : bytes)
    decoder.feed(static_cast<uint8_t>(c), characters);
  std::string out;
  for (const char32_t character : characters) {
    const auto byte = lnx::unicodeToCp437(character);
    out += byte ? static_cast<char>(*byte) : '?';
  }
  return out;
}

int exitStatusOf(pid_t child) {
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status))
    return WEXITSTATUS(status);
  return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

// Copies both ways until the program's side of the pty closes.
void relay(int master) {
  lnx::Utf8Decoder decoder;
  bool keyboardOpen = true;
  char buffer[4096];
  for (;;) {
    pollfd fds[2] = {{master, POLLIN, 0}, {keyboardOpen ? STDIN_FILENO : -1, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR)
        continue;
      return;
    }
    if (fds[0].revents != 0) {
      const ssize_t got = read(master, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR)
        continue;
      if (got <= 0 || !lnx::writeAll(STDOUT_FILENO, shown({buffer, static_cast<std::size_t>(got)})))
        return;
    }
    if (fds[1].revents != 0) {
      const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
      if (got <= 0)
        keyboardOpen = false;
      else if (!lnx::writeAll(master, typed({buffer, static_cast<std::size_t>(got)}, decoder)))
        return;
    }
  }
}

} // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: cp437term PROGRAM [ARGS...]\n", stderr);
    return 2;
  }
  termios saved{};
  const bool onTerminal = tcgetattr(STDIN_FILENO, &saved) == 0;
  winsize size{24, 80, 0, 0};
  ioctl(STDIN_FILENO, TIOCGWINSZ, &size);
  int master = -1;
  const pid_t child = forkpty(&master, nullptr, onTerminal ? &saved : nullptr, &size);
  if (child < 0) {
    std::perror("cp437term: forkpty");
    return 1;
  }
  if (child == 0) {
    execvp(argv[1], argv + 1);
    std::perror("cp437term: exec");
    _exit(127);
  }
  if (onTerminal) {
    termios raw = saved;
    cfmakeraw(&raw);
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  }
  relay(master);
  if (onTerminal)
    tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  close(master);
  return exitStatusOf(child);
}
