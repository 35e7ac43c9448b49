/*
 * Wraps one Linux file descriptor, which the object owns from open or adopt() until close(), a
 * move or destruction. Calls interrupted by a signal are repeated where that is sound, and other
 * failures become a DosError carrying the DOS name. readSome() and writeAll() advance the file
 * position, while readAt() and writeAt() take an offset and leave it alone. Locks go through the
 * same descriptor.
 */
#include "pc/HostFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "pc/HostErrors.h"

namespace pc {

HostFile::HostFile(const std::string& hostPath, int flags, std::string dosName)
    : dosName_(std::move(dosName)) {
  do {
    fd_ = ::open(hostPath.c_str(), flags | O_CLOEXEC, 0666);
  } while (fd_ < 0 && errno == EINTR);
  if (fd_ < 0) {
    throw hostError("open", dosName_, errno);
  }
  struct stat info {};
  // open(2) accepts a directory for reading, so it is refused here. The descriptor is closed by
  // hand because the destructor does not run when a constructor throws.
  if (::fstat(fd_, &info) == 0 && S_ISDIR(info.st_mode)) {
    ::close(std::exchange(fd_, -1));
    throw hostError("open", dosName_, EISDIR);
  }
}

HostFile HostFile::adopt(int fd, std::string dosName) {
  HostFile file;
  file.fd_ = fd;
  file.dosName_ = std::move(dosName);
  return file;
}

HostFile::~HostFile() {
  if (fd_ >= 0) {
    ::close(fd_);
  }
}

HostFile::HostFile(HostFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), dosName_(std::move(other.dosName_)) {}

HostFile& HostFile::operator=(HostFile&& other) noexcept {
  // Without this test a self-move would close the descriptor and keep its stale number.
  if (this != &other) {
    if (fd_ >= 0) {
      ::close(fd_);
    }
    fd_ = std::exchange(other.fd_, -1);
    dosName_ = std::move(other.dosName_);
  }
  return *this;
}

int64_t HostFile::size() const {
  struct stat info {};
  if (::fstat(fd_, &info) != 0) {
    throw hostError("stat", dosName_, errno);
  }
  return info.st_size;
}

size_t HostFile::readSome(char* into, size_t count) {
  for (;;) {
    ssize_t got = ::read(fd_, into, count);
    if (got >= 0) {
      // A count below the one asked for does not mean the end; for a non-zero request, zero does.
      return static_cast<size_t>(got);
    }
    if (errno != EINTR) {
      throw hostError("read", dosName_, errno);
    }
  }
}

std::string HostFile::readAt(int64_t offset, size_t count) const {
  std::string bytes(count, '\0');
  size_t done = 0;
  // If 100 bytes are asked for and 60 exist, the first pass reads 60, the next gets 0, and the
  // last 40 remain zero.
  while (done < count) {
    ssize_t got =
        ::pread(fd_, bytes.data() + done, count - done, static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got < 0) {
      throw hostError("read", dosName_, errno);
    }
    if (got == 0) {
      break; // the rest lies beyond the end and stays zero
    }
    done += static_cast<size_t>(got);
  }
  return bytes;
}

void HostFile::writeAll(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t put = ::write(fd_, bytes.data(), bytes.size());
    if (put < 0 && errno == EINTR) {
      continue;
    }
    if (put < 0) {
      throw hostError("write", dosName_, errno);
    }
    bytes.remove_prefix(static_cast<size_t>(put));
  }
}

void HostFile::writeAt(int64_t offset, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t put = ::pwrite(fd_, bytes.data(), bytes.size(), static_cast<off_t>(offset));
    if (put < 0 && errno == EINTR) {
      continue;
    }
    if (put < 0) {
      throw hostError("write", dosName_, errno);
    }
    bytes.remove_prefix(static_cast<size_t>(put));
    // The offset moves with the bytes removed: after 30 of 100 bytes at 200, the rest goes to 230.
    offset += put;
  }
}

void HostFile::setMode(uint32_t mode) {
  if (::fchmod(fd_, static_cast<mode_t>(mode)) != 0) {
    throw hostError("chmod", dosName_, errno);
  }
}

void HostFile::sync() {
  if (::fsync(fd_) != 0 && errno != EINVAL) { // EINVAL: a device that cannot sync
    throw hostError("sync", dosName_, errno);
  }
}

namespace {

// A length of 0 reaches to the end of the file, however far it grows.
struct flock rangeOf(short type, int64_t offset, int64_t length) {
  struct flock range {};
  range.l_type = type;
  range.l_whence = SEEK_SET;
  range.l_start = static_cast<off_t>(offset);
  range.l_len = static_cast<off_t>(length);
  range.l_pid = 0; // required for OFD locks
  return range;
}

} // namespace

void HostFile::lock(int64_t offset, int64_t length, bool exclusive) {
  struct flock range = rangeOf(exclusive ? F_WRLCK : F_RDLCK, offset, length);
  while (::fcntl(fd_, F_OFD_SETLKW, &range) != 0) {
    if (errno != EINTR) {
      throw hostError("lock", dosName_, errno);
    }
  }
}

void HostFile::unlock(int64_t offset, int64_t length) {
  struct flock range = rangeOf(F_UNLCK, offset, length);
  // Releasing a range has nothing to wait for, so the non-waiting command is enough.
  if (::fcntl(fd_, F_OFD_SETLK, &range) != 0) {
    throw hostError("unlock", dosName_, errno);
  }
}

void HostFile::close() {
  // A second close does nothing, and the destructor finds -1 after the first.
  if (fd_ < 0) {
    return;
  }
  // Linux releases the descriptor even when close(2) fails, so it is never retried.
  if (::close(std::exchange(fd_, -1)) != 0 && errno != EINTR) {
    throw hostError("close", dosName_, errno);
  }
}

} // namespace pc
