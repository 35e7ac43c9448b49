#include "app/desk/DeskToken.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace lnx::desk {

std::string makeToken() {
  std::array<unsigned char, 32> bytes{};
  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = getrandom(bytes.data() + got, bytes.size() - got, 0);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      throw std::runtime_error(std::string("cannot make a token: ") + std::strerror(errno));
    got += static_cast<std::size_t>(n);
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string token;
  for (unsigned char byte : bytes) {
    token += kHex[byte >> 4];
    token += kHex[byte & 0x0F];
  }
  return token;
}

// The directory as the doors want theirs (the desk's user's, writable by no one else),
// held open while the token is written in it. A new file put in place by rename: a reader
// never sees half a token, and a link or file left at the name is replaced, not written
// through.
void writeTokenFile(const std::string& directory, const std::string& token) {
  const int dir = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  struct stat info {};
  if (dir < 0 || fstat(dir, &info) != 0) {
    const std::string why = std::strerror(errno);
    if (dir >= 0)
      close(dir);
    throw std::runtime_error("cannot open " + directory + ": " + why);
  }
  if (info.st_uid != geteuid() || (info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    close(dir);
    throw std::runtime_error(directory +
                             " must belong to the desk's user and be writable by no one else");
  }
  const std::string path = directory + "/" + kTokenFileName;
  const std::string temporary = std::string(kTokenFileName) + ".new";
  unlinkat(dir, temporary.c_str(), 0);
  const int fd =
      openat(dir, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    const std::string why = std::strerror(errno);
    close(dir);
    throw std::runtime_error("cannot write " + path + ".new: " + why);
  }
  const std::string line = token + "\n";
  const bool written = write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
  const bool closed = close(fd) == 0;
  if (!written || !closed || renameat(dir, temporary.c_str(), dir, kTokenFileName) != 0) {
    const std::string why = std::strerror(errno);
    unlinkat(dir, temporary.c_str(), 0);
    close(dir);
    throw std::runtime_error("cannot write " + path + ": " + why);
  }
  close(dir);
}

bool tokenMatches(std::string_view given, std::string_view token) {
  if (given.size() != token.size() || token.empty())
    return false;
  unsigned char difference = 0;
  for (std::size_t i = 0; i < token.size(); ++i)
    difference |= static_cast<unsigned char>(given[i] ^ token[i]);
  return difference == 0;
}

} // namespace lnx::desk
