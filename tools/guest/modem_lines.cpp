// modem_lines: run inside the serial test's QEMU guest beside the door, on the same 8250
// port. Prints the port's modem lines at start and again whenever one of them changes, one
// line each ("lines: DTR=1 RTS=1 CTS=1 DSR=1 DCD=1 RI=0"), until SIGTERM or a minute has
// passed. With "loop" the UART is first put in its loopback mode, where its inputs mirror
// its outputs (DTR to DSR, RTS to CTS, OUT1 to RI, OUT2 to DCD), so DSR shows what the
// UART really drives on DTR. Keeping the port open also keeps a hang-up on close (HUPCL)
// from touching DTR while it watches.
//
// Usage: modem_lines DEVICE [loop]
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

namespace {

// The modem-control bit for the UART's loopback mode; the kernel's termios header has it,
// glibc's do not.
constexpr int kLoopBit = 0x8000;

volatile std::sig_atomic_t stopped = 0;

void stop(int) { stopped = 1; }

std::string describe(int bits) {
  auto line = [bits](const char* name, int bit) {
    return std::string(" ") + name + "=" + ((bits & bit) ? "1" : "0");
  };
  return "lines:" + line("DTR", TIOCM_DTR) + line("RTS", TIOCM_RTS) + line("CTS", TIOCM_CTS) +
         line("DSR", TIOCM_DSR) + line("DCD", TIOCM_CAR) + line("RI", TIOCM_RNG);
}

} // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3 || (argc == 3 && std::strcmp(argv[2], "loop") != 0)) {
    std::fprintf(stderr, "usage: modem_lines DEVICE [loop]\n");
    return 2;
  }
  const bool loop = argc == 3;
  std::signal(SIGTERM, stop);
  const int fd = open(argv[1], O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    std::fprintf(stderr, "modem_lines: %s: %s\n", argv[1], std::strerror(errno));
    return 1;
  }
  const int loopBit = kLoopBit;
  if (loop && ioctl(fd, TIOCMBIS, &loopBit) != 0) {
    std::fprintf(stderr, "modem_lines: no loopback mode on %s: %s\n", argv[1],
                 std::strerror(errno));
    return 1;
  }
  // The 8250's loopback mirror raises no modem-status interrupt (TIOCMIWAIT would not
  // wake), so the lines are read every few milliseconds.
  const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  int shown = -1;
  int status = 0;
  while (!stopped && std::chrono::steady_clock::now() < end) {
    int bits = 0;
    if (ioctl(fd, TIOCMGET, &bits) != 0) {
      std::printf("lines: %s\n", std::strerror(errno));
      status = 1;
      break;
    }
    bits &= TIOCM_DTR | TIOCM_RTS | TIOCM_CTS | TIOCM_DSR | TIOCM_CAR | TIOCM_RNG;
    if (bits != shown) {
      std::printf("%s\n", describe(bits).c_str());
      std::fflush(stdout);
      shown = bits;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (loop)
    ioctl(fd, TIOCMBIC, &loopBit);
  close(fd);
  return status;
}
