/*
 * Marks a drive directory with a record of the process that owns it, and later deletes drives
 * whose recorded process is gone. The sweep takes directory entries that match the name pattern
 * and belong to this user, opens each and reads its record, then empties it through the open
 * descriptor before removing its name. An entry that fails a check is skipped without an error,
 * while a record that cannot be written throws.
 */
#include "app/dropfile/StaleDrives.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string_view>

#include "linux/os/ProcessOwner.h"

namespace entry {
namespace {

constexpr std::size_t kLongestRecord = 256;
constexpr int kDeepestTree = 16; // the door makes no directories; a drive is flat

// The part before the first X must match exactly and the rest must be letters or digits:
// gm_dt10_host_aB3x9Z passes, gm_dt10_host_aB3 fails on its length.
bool isDriveName(std::string_view name) {
  const std::string_view pattern = kDrivePattern;
  const std::size_t stem = pattern.find('X');
  if (name.size() != pattern.size() || name.substr(0, stem) != pattern.substr(0, stem))
    return false;
  for (const char c : name.substr(stem)) {
    if (!std::isalnum(static_cast<unsigned char>(c)))
      return false;
  }
  return true;
}

bool isOwnDirectory(const struct stat& info) {
  return S_ISDIR(info.st_mode) && info.st_uid == geteuid();
}

std::string ownerRecordIn(int drive) {
  // O_NONBLOCK keeps the open from waiting on a FIFO of this name, and the fstat below lets only a
  // regular file be read. A failure at either step gives an empty record.
  const int fd = openat(drive, kDriveOwnerFile, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0)
    return {};
  struct stat info {};
  std::string record(kLongestRecord, '\0');
  ssize_t count = -1;
  if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode))
    count = read(fd, record.data(), record.size());
  close(fd);
  record.resize(count > 0 ? static_cast<std::size_t>(count) : 0);
  return record;
}

// Empties the directory open as `fd` (and closes it): links and files are unlinked,
// directories entered only as directories, never through a link.
void emptyTree(int fd, int depth) {
  DIR* listing = fdopendir(fd);
  if (listing == nullptr) {
    close(fd);
    return;
  }
  while (const dirent* entry = readdir(listing)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..")
      continue;
    struct stat info {};
    if (fstatat(fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
      continue;
    if (S_ISDIR(info.st_mode)) {
      const int below = openat(fd, entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      // The called emptyTree closes below itself. At depth 16 the directory is closed unentered,
      // and the removal after it then succeeds only if it is empty.
      if (below >= 0 && depth < kDeepestTree)
        emptyTree(below, depth + 1);
      else if (below >= 0)
        close(below);
      unlinkat(fd, entry->d_name, AT_REMOVEDIR);
    } else {
      unlinkat(fd, entry->d_name, 0);
    }
  }
  closedir(listing);
}

} // namespace

void recordDriveOwner(const std::string& drive) {
  const std::string record = lnx::ownerRecordOfThisProcess();
  if (record.empty())
    return; // no /proc: the drive is removed only by its own door
  const std::string path = drive + "/" + kDriveOwnerFile;
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0)
    throw std::runtime_error("cannot write " + path + ": " + std::strerror(errno));
  const ssize_t count = write(fd, record.data(), record.size());
  // Saved at once, since close may change errno. A short write sets no errno, so it is reported as
  // EIO.
  const int error = errno;
  close(fd);
  if (count != static_cast<ssize_t>(record.size()))
    throw std::runtime_error("cannot write " + path + ": " +
                             std::strerror(count < 0 ? error : EIO));
}

void removeStaleDrives(const std::string& directory) {
  DIR* listing = opendir(directory.c_str());
  if (listing == nullptr)
    return;
  const int at = dirfd(listing);
  while (const dirent* entry = readdir(listing)) {
    if (!isDriveName(entry->d_name))
      continue;
    struct stat named {};
    if (fstatat(at, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) != 0 || !isOwnDirectory(named))
      continue;
    const int drive = openat(at, entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (drive < 0)
      continue;
    struct stat opened {};
    // The device and inode must match those seen by name, or the entry was replaced between the
    // two calls. The record is read last, from a directory that passed, and a state other than
    // Gone keeps the drive.
    if (fstat(drive, &opened) != 0 || opened.st_dev != named.st_dev ||
        opened.st_ino != named.st_ino || !isOwnDirectory(opened) ||
        lnx::ownerStateOf(ownerRecordIn(drive)) != lnx::OwnerState::Gone) {
      close(drive);
      continue;
    }
    // emptyTree takes over the descriptor and closes it, so drive must not be used or closed after
    // this.
    emptyTree(drive, 0);
    unlinkat(at, entry->d_name, AT_REMOVEDIR);
  }
  closedir(listing);
}

} // namespace entry
