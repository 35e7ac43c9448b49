#include "app/dropfile/DropFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>

#include "app/dropfile/DropFileLines.h"

namespace lnx {
namespace {

std::string upper(std::string_view text) {
  std::string result(text);
  for (char& c : result) {
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return result;
}

std::string baseName(std::string_view path) {
  const auto slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// DORINFO1.DEF is node 1; BBSes with more than nine nodes go on with letters (A is 10).
int32_t dorInfoNode(std::string_view fileName) {
  const std::string name = upper(fileName);
  if (name.size() != std::string_view("DORINFO1.DEF").size()) {
    return 1;
  }
  const char which = name[7];
  return std::isdigit(static_cast<unsigned char>(which)) ? which - '0' : which - 'A' + 10;
}

[[noreturn]] void cannotRead(const std::string& path) {
  throw DropFileError(path + ": cannot be read: " + std::strerror(errno));
}

std::string kindOfFile(mode_t mode) {
  if (S_ISFIFO(mode))
    return "a FIFO";
  if (S_ISCHR(mode) || S_ISBLK(mode))
    return "a device";
  if (S_ISDIR(mode))
    return "a directory";
  return "not a plain file";
}

void requireRegular(const std::string& path, const struct stat& info) {
  if (!S_ISREG(info.st_mode))
    throw DropFileError(path + ": is not a regular file (it is " + kindOfFile(info.st_mode) + ")");
}

// The file's first bytes, one more than a drop file may hold. Only a regular file is
// opened: a device is not woken by the door (a serial port's DTR) and a FIFO's reader does
// not wait for its writer; the open does not wait either, and what was opened is checked
// again, as it may have been changed since.
std::string regularFileText(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0)
    cannotRead(path);
  requireRegular(path, info);
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0)
    cannotRead(path);
  std::string text(DropFileLines::kMaxBytes + 1, '\0');
  std::size_t size = 0;
  try {
    if (fstat(fd, &info) != 0)
      cannotRead(path);
    requireRegular(path, info);
    while (size < text.size()) {
      const ssize_t count = read(fd, text.data() + size, text.size() - size);
      if (count < 0 && errno == EINTR)
        continue;
      if (count < 0)
        cannotRead(path);
      if (count == 0)
        break;
      size += static_cast<std::size_t>(count);
    }
  } catch (...) {
    close(fd);
    throw;
  }
  close(fd);
  text.resize(size);
  return text;
}

} // namespace

std::optional<DropFileKind> dropFileKindOf(std::string_view fileName) {
  const std::string name = upper(fileName);
  if (name == "DOOR32.SYS") {
    return DropFileKind::Door32Sys;
  }
  if (name == "DOOR.SYS") {
    return DropFileKind::DoorSys;
  }
  if (name == "DORINFO.DEF") {
    return DropFileKind::DorInfo;
  }
  if (name.size() == 12 && name.rfind("DORINFO", 0) == 0 && name.substr(8) == ".DEF" &&
      std::isalnum(static_cast<unsigned char>(name[7]))) {
    return DropFileKind::DorInfo;
  }
  return std::nullopt;
}

DropFileCall readDropFile(const std::string& path) {
  const std::string name = baseName(path);
  const std::optional<DropFileKind> kind = dropFileKindOf(name);
  if (!kind) {
    throw DropFileError(path + ": not a drop file name (DOOR32.SYS, DOOR.SYS or DORINFOn.DEF)");
  }
  const std::string text = regularFileText(path);
  try {
    switch (*kind) {
    case DropFileKind::Door32Sys:
      return readDoor32Sys(text);
    case DropFileKind::DoorSys:
      return readDoorSys(text);
    case DropFileKind::DorInfo:
      return readDorInfo(text, dorInfoNode(name));
    }
  } catch (const DropFileError& error) {
    throw DropFileError(path + ": " + error.what());
  }
  throw DropFileError(path + ": unknown kind of drop file");
}

} // namespace lnx
