#include "linux/os/ProcessOwner.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <optional>
#include <sstream>

namespace lnx {
namespace {

constexpr const char* kBootId = "/proc/sys/kernel/random/boot_id";
constexpr int kStateField = 3; // in /proc/PID/stat
constexpr int kStartTimeField = 22;
constexpr int kFirstFieldAfterName = 3; // the name, field 2, is in parentheses

// The file's text; nothing when it cannot be read, errno then saying why.
std::optional<std::string> fileText(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0)
    return std::nullopt;
  std::string text;
  char chunk[512];
  for (;;) {
    const ssize_t count = read(fd, chunk, sizeof chunk);
    if (count < 0 && errno == EINTR)
      continue;
    if (count <= 0) {
      const int error = errno;
      close(fd);
      if (count < 0) {
        errno = error;
        return std::nullopt;
      }
      return text;
    }
    text.append(chunk, static_cast<std::size_t>(count));
  }
}

std::optional<std::string> bootId() {
  std::optional<std::string> text = fileText(kBootId);
  if (!text)
    return std::nullopt;
  while (!text->empty() && (text->back() == '\n' || text->back() == ' '))
    text->pop_back();
  if (text->empty() || text->find_first_of(" \n") != std::string::npos)
    return std::nullopt;
  return text;
}

// Field `wanted` of /proc/PID/stat; the name before it may hold spaces and parentheses,
// so the fields are counted from the last ')'.
std::optional<std::string> statField(const std::string& stat, int wanted) {
  const auto nameEnd = stat.rfind(')');
  if (nameEnd == std::string::npos)
    return std::nullopt;
  std::istringstream fields(stat.substr(nameEnd + 1));
  std::string field;
  for (int number = kFirstFieldAfterName; fields >> field; ++number) {
    if (number == wanted)
      return field;
  }
  return std::nullopt;
}

} // namespace

std::string ownerRecordOfThisProcess() {
  const std::optional<std::string> boot = bootId();
  const std::optional<std::string> stat = fileText("/proc/self/stat");
  const std::optional<std::string> start = stat ? statField(*stat, kStartTimeField) : std::nullopt;
  if (!boot || !start)
    return {};
  return std::to_string(getpid()) + " " + *start + " " + *boot + "\n";
}

OwnerState ownerStateOf(std::string_view record) {
  std::istringstream words{std::string(record)};
  std::string pidText;
  std::string start;
  std::string boot;
  if (!(words >> pidText >> start >> boot))
    return OwnerState::Unknown;
  long pid = 0;
  const auto [stop, error] = std::from_chars(pidText.data(), pidText.data() + pidText.size(), pid);
  if (error != std::errc() || stop != pidText.data() + pidText.size() || pid <= 0)
    return OwnerState::Unknown;
  const std::optional<std::string> thisBoot = bootId();
  if (!thisBoot || !fileText("/proc/self/stat"))
    return OwnerState::Unknown;
  if (*thisBoot != boot)
    return OwnerState::Gone;
  const std::optional<std::string> stat = fileText("/proc/" + std::to_string(pid) + "/stat");
  if (!stat)
    return errno == ENOENT || errno == ESRCH ? OwnerState::Gone : OwnerState::Unknown;
  const std::optional<std::string> state = statField(*stat, kStateField);
  const std::optional<std::string> running = statField(*stat, kStartTimeField);
  if (!state || !running)
    return OwnerState::Gone; // the process ended while its stat was read
  // A killed door its BBS has not reaped yet holds nothing any more.
  const bool ended = *state == "Z" || *state == "X";
  return *running == start && !ended ? OwnerState::Running : OwnerState::Gone;
}

} // namespace lnx
