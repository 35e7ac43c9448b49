/*
 * Writes a chat to a text file of its own. The constructor only checks the directory; the first
 * addLine goes through open, which makes the file and writes its heading, and each line then goes
 * through append. A failure in open or append sets failed_, after which addLine returns without
 * writing, so one object makes at most one file.
 */
#include "app/sysop/ChatTranscript.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <stdexcept>

#include "app/settings/StartRefused.h"
#include "app/sysop/PrintableName.h"
#include "linux/text/Cp437.h"

namespace lnx {
namespace {

constexpr int kMaxSameNameTries = 100;

std::string formatted(std::time_t time, const char* format) {
  std::tm local{};
  localtime_r(&time, &local);
  char text[64];
  // strftime gives 0 when the text does not fit, which makes an empty string; the longest format
  // used here needs 19 characters.
  const std::size_t length = std::strftime(text, sizeof text, format, &local);
  return std::string(text, length);
}

// Refused like the console's directory: whoever else may write there could remove or
// replace a transcript, except in a sticky directory, which keeps each file its owner's.
void checkDirectory(const std::string& directory) {
  struct stat info {};
  if (stat(directory.c_str(), &info) != 0 && errno == ENOENT)
    throw StartRefused("the transcript directory " + directory +
                       " does not exist: make it (mkdir -m 0700 " + directory + ")");
  if (stat(directory.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) ||
      access(directory.c_str(), W_OK | X_OK) != 0)
    throw StartRefused("the transcript directory " + directory +
                       " is not a directory the door can write in");
  // Mode 0770 makes this true, 1770 makes it false; the owner test below applies to both, so a
  // sticky directory of another user is still refused.
  const bool othersMayWrite =
      (info.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (info.st_mode & S_ISVTX) == 0;
  if (info.st_uid != geteuid() || othersMayWrite)
    throw StartRefused("the transcript directory " + directory +
                       " must belong to the door's user and be writable by no one else");
}

std::string shownName(const std::string& cp437Name) {
  return cp437ToUtf8(printableName(cp437Name));
}

} // namespace

ChatTranscript::ChatTranscript(std::string directory, CallInfoSource call, Now now)
    : directory_(std::move(directory)), call_(std::move(call)), now_(std::move(now)) {
  checkDirectory(directory_);
}

ChatTranscript::~ChatTranscript() {
  if (fd_ >= 0)
    close(fd_);
}

void ChatTranscript::addLine(PaneSide side, const std::string& cp437Text) {
  const std::time_t now = now_();
  // The file is tried once: after a failure fd_ stays -1 and failed_ is set, so later lines stop
  // here. open also gives false when the heading could not be written.
  if (fd_ < 0 && (failed_ || !open(now)))
    return;
  const CallInfo call = call_();
  const std::string who = side == PaneSide::Sysop   ? std::string("sysop")
                          : call.callerName.empty() ? std::string("caller")
                                                    : shownName(call.callerName);
  append(formatted(now, "%H:%M:%S ") + who + ": " + cp437ToUtf8(cp437Text) + "\n");
}

bool ChatTranscript::open(std::time_t now) {
  const CallInfo call = call_();
  const std::string stem = directory_ + "/" + formatted(now, "%Y-%m-%d_%H-%M-%S") + "_node" +
                           std::to_string(call.channel);
  // Chats begun in the same second on one node get a suffix: "_node1.txt", then "_node1-2.txt", up
  // to "-100". Only a name already taken moves on to the next.
  for (int attempt = 1; attempt <= kMaxSameNameTries && fd_ < 0; ++attempt) {
    path_ = stem + (attempt == 1 ? "" : "-" + std::to_string(attempt)) + ".txt";
    // O_EXCL makes the open fail on an existing name, so an earlier transcript is not added to.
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
  const std::string caller = call.callerName.empty() ? "the caller" : shownName(call.callerName);
  return append("chat on node " + std::to_string(call.channel) + " with " + caller + ", " +
                formatted(now, "%Y-%m-%d %H:%M:%S") + "\n");
}

// The whole line or none of it: a line a full disk cuts short is taken back, so the file
// ends at its last whole line, and none is written after it.
bool ChatTranscript::append(const std::string& text) {
  struct stat before {};
  if (fstat(fd_, &before) != 0) {
    stop(errno, true);
    return false;
  }
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t n = ::write(fd_, text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0) {
      // The error is kept before ftruncate can change errno. A write that returns 0 sets no errno,
      // so a full disk is reported for it.
      const int error = n < 0 ? errno : ENOSPC;
      stop(error, ftruncate(fd_, before.st_size) == 0);
      return false;
    }
    written += static_cast<std::size_t>(n);
  }
  return true;
}

void ChatTranscript::stop(int error, bool wholeLines) {
  std::cerr << "gm_dt10: the transcript " << path_ << " has stopped: a line could not be written ("
            << std::strerror(error) << "); "
            << (wholeLines ? "it ends at the last whole line" : "its last line is cut short")
            << "\n";
  close(fd_);
  // With -1 here the destructor does not close the same descriptor again.
  fd_ = -1;
  failed_ = true;
}

} // namespace lnx
