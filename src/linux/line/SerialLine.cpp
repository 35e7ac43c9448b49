#include "linux/line/SerialLine.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>
#include <utility>

#include "linux/line/IoctlModemControl.h"

namespace lnx {
namespace {

struct Speed {
  uint32_t bitsPerSecond;
  speed_t code;
};

constexpr std::array kSpeeds{
    Speed{300, B300},       Speed{600, B600},       Speed{1200, B1200},     Speed{2400, B2400},
    Speed{4800, B4800},     Speed{9600, B9600},     Speed{19200, B19200},   Speed{38400, B38400},
    Speed{57600, B57600},   Speed{115200, B115200}, Speed{230400, B230400}, Speed{460800, B460800},
    Speed{921600, B921600},
};

speed_t speedCode(uint32_t bitsPerSecond) {
  for (const Speed& speed : kSpeeds) {
    if (speed.bitsPerSecond == bitsPerSecond) {
      return speed.code;
    }
  }
  throw std::runtime_error("serial speed not supported: " + std::to_string(bitsPerSecond));
}

std::runtime_error deviceError(const std::string& what, const std::string& path) {
  return std::runtime_error(what + " " + path + ": " + std::strerror(errno));
}

} // namespace

SerialLine::RawDevice::RawDevice(const std::string& path, std::optional<uint32_t> bitsPerSecond) {
  descriptor = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) {
    throw deviceError("cannot open serial device", path);
  }
  if (tcgetattr(descriptor, &saved) != 0) {
    auto error = deviceError("not a serial device:", path);
    close(descriptor);
    throw error;
  }
  termios raw = saved;
  cfmakeraw(&raw);
  raw.c_cflag |= CLOCAL | CREAD;
  // VMIN 1: a non-blocking read with nothing waiting says EAGAIN, not end of file.
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  try {
    if (bitsPerSecond) {
      cfsetispeed(&raw, speedCode(*bitsPerSecond));
      cfsetospeed(&raw, speedCode(*bitsPerSecond));
    }
  } catch (...) {
    close(descriptor);
    throw;
  }
  if (tcsetattr(descriptor, TCSANOW, &raw) != 0) {
    auto error = deviceError("cannot set raw mode on", path);
    close(descriptor);
    throw error;
  }
}

SerialLine::RawDevice::~RawDevice() {
  // TCSANOW: a peer holding CTS low must not keep the door from ending; what is still
  // queued goes out after the settings change all the same.
  tcsetattr(descriptor, TCSANOW, &saved);
  close(descriptor);
}

uint32_t SerialLine::RawDevice::bitsPerSecond() const {
  termios now{};
  if (tcgetattr(descriptor, &now) != 0) {
    return 0;
  }
  speed_t code = cfgetospeed(&now);
  for (const Speed& speed : kSpeeds) {
    if (speed.code == code) {
      return speed.bitsPerSecond;
    }
  }
  return 0;
}

SerialLine::SerialLine(const std::string& path, std::optional<uint32_t> bitsPerSecond,
                       std::unique_ptr<ModemControl> modemControl)
    : QueuedLine(0), device(path, bitsPerSecond),
      stream(device.fd(), device.fd(), ByteStream::Ownership::Borrowed),
      control(modemControl ? std::move(modemControl)
                           : std::make_unique<IoctlModemControl>(device.fd())),
      lines(control->status()) {
  // The host may have set the speed: the device says it once it is open.
  paceAt(device.bitsPerSecond());
}

uint8_t SerialLine::modemStatus() {
  // A device that has gone (unplugged, hung up) has no carrier whatever its lines said.
  return stream.open() ? lines : pc::kLineCts;
}

void SerialLine::setModemControl(uint8_t controlLines) { control->setControl(controlLines); }

void SerialLine::ready(const PollSet& set) {
  QueuedLine::ready(set);
  if (stream.open()) {
    lines = control->status();
  }
}

} // namespace lnx
