#include "app/sysop/ChatTranscript.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <stdexcept>

#include "linux/text/Cp437.h"

namespace lnx {
namespace {

constexpr int kMaxSameNameTries = 100;

std::string formatted(std::time_t time, const char* format) {
  std::tm local{};
  localtime_r(&time, &local);
  char text[64];
  const std::size_t length = std::strftime(text, sizeof text, format, &local);
  return std::string(text, length);
}

} // namespace

ChatTranscript::ChatTranscript(std::string directory, CallInfoSource call, Now now)
    : directory_(std::move(directory)), call_(std::move(call)), now_(std::move(now)) {
  struct stat info {};
  if (stat(directory_.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) ||
      access(directory_.c_str(), W_OK | X_OK) != 0)
    throw std::runtime_error("the transcript directory " + directory_ +
                             " is not a directory the door can write in");
}

ChatTranscript::~ChatTranscript() {
  if (fd_ >= 0)
    close(fd_);
}

void ChatTranscript::addLine(PaneSide side, const std::string& cp437Text) {
  const std::time_t now = now_();
  if (fd_ < 0 && (failed_ || !open(now)))
    return;
  const CallInfo call = call_();
  const std::string who = side == PaneSide::Sysop   ? std::string("sysop")
                          : call.callerName.empty() ? std::string("caller")
                                                    : cp437ToUtf8(call.callerName);
  append(formatted(now, "%H:%M:%S ") + who + ": " + cp437ToUtf8(cp437Text) + "\n");
}

bool ChatTranscript::open(std::time_t now) {
  const CallInfo call = call_();
  const std::string stem = directory_ + "/" + formatted(now, "%Y-%m-%d_%H-%M-%S") + "_node" +
                           std::to_string(call.channel);
  for (int attempt = 1; attempt <= kMaxSameNameTries && fd_ < 0; ++attempt) {
    path_ = stem + (attempt == 1 ? "" : "-" + std::to_string(attempt)) + ".txt";
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC | O_NOFOLLOW,
                 0600);
    if (fd_ < 0 && errno != EEXIST)
      break;
  }
  if (fd_ < 0) {
    std::cerr << "gm_dt10: no transcript: cannot make " << path_ << ": " << std::strerror(errno)
              << "\n";
    failed_ = true;
    path_.clear();
    return false;
  }
  const std::string caller = call.callerName.empty() ? "the caller" : cp437ToUtf8(call.callerName);
  append("chat on node " + std::to_string(call.channel) + " with " + caller + ", " +
         formatted(now, "%Y-%m-%d %H:%M:%S") + "\n");
  return true;
}

void ChatTranscript::append(const std::string& text) {
  if (fd_ < 0)
    return;
  ssize_t n = -1;
  do {
    n = ::write(fd_, text.data(), text.size());
  } while (n < 0 && errno == EINTR);
  if (n != static_cast<ssize_t>(text.size()) && !failed_) {
    std::cerr << "gm_dt10: the transcript " << path_ << " could not be written in full\n";
    failed_ = true;
  }
}

} // namespace lnx
