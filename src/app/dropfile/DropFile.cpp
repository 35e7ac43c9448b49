/*
 * Turns the path of a BBS drop file into a DropFileCall. The name alone picks the format, so a
 * file with any other name is refused before it is opened. The bytes are then read through a
 * descriptor checked to be a regular file and passed to the reader for that kind. The name test
 * and the node number share one parser, dorInfoNodeText, so they agree on which names are DORINFO
 * files. A node from the settings is applied last, over the one the reader gave.
 */
#include "app/dropfile/DropFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "app/dropfile/DropFileLines.h"

namespace lnx {
namespace {

// The cast to unsigned char matters: toupper is undefined for a negative char, which bytes from
// 0x80 up can be.
std::string upper(std::string_view text) {
  std::string result(text);
  for (char& c : result) {
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return result;
}

// A path ending in a slash gives an empty name, which readDropFile then refuses.
std::string baseName(std::string_view path) {
  const auto slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

bool isHexDigit(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// The node part of a DORINFO name ("3" of DORINFO3.DEF), "" for DORINFO.DEF; empty for any
// other name.
std::optional<std::string> dorInfoNodeText(std::string_view fileName) {
  constexpr std::string_view kStem = "DORINFO";
  constexpr std::string_view kExtension = ".DEF";
  constexpr std::size_t kLongestNode = 3;
  const std::string name = upper(fileName);
  // The length test comes first, as the subtractions below would wrap on a name shorter than the
  // 11 characters of DORINFO.DEF.
  if (name.size() < kStem.size() + kExtension.size() || name.rfind(kStem, 0) != 0 ||
      name.substr(name.size() - kExtension.size()) != kExtension)
    return std::nullopt;
  // Cut from the name as given, not from the upper-case copy, as dorInfoNodeOf tells "A" (10) from
  // "a" (11).
  const std::string_view node =
      fileName.substr(kStem.size(), fileName.size() - kStem.size() - kExtension.size());
  if (node.size() == 1 && std::isalnum(static_cast<unsigned char>(node[0])))
    return std::string(node);
  // One character may be any letter or digit, but a longer node must be hexadecimal throughout:
  // DORINFOG.DEF is taken, DORINFO1G.DEF is not.
  if (node.size() > 1 && node.size() <= kLongestNode &&
      std::all_of(node.begin(), node.end(), isHexDigit))
    return std::string(node);
  if (node.empty())
    return std::string();
  return std::nullopt;
}

// Reports errno, so it must be called straight after the call that failed.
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
  // The extra byte lets an oversized file show itself: DropFileLines refuses text longer than
  // kMaxBytes, where a shorter buffer would cut it unnoticed.
  std::string text(DropFileLines::kMaxBytes + 1, '\0');
  std::size_t size = 0;
  try {
    if (fstat(fd, &info) != 0)
      cannotRead(path);
    requireRegular(path, info);
    // One read may return less than was asked for, so this goes on until the buffer is full or the
    // file ends; a read broken off by a signal is tried again.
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
  // Tests that a value is present, not that it is non-empty: DORINFO.DEF gives an empty string and
  // still counts.
  if (dorInfoNodeText(fileName)) {
    return DropFileKind::DorInfo;
  }
  return std::nullopt;
}

std::optional<int32_t> dorInfoNodeOf(std::string_view fileName) {
  const std::optional<std::string> node = dorInfoNodeText(fileName);
  if (!node)
    return std::nullopt;
  if (node->empty())
    return 1;
  // At most three digits, all checked by dorInfoNodeText, so stol cannot fail and the largest
  // value is FFF, 4095.
  if (node->size() > 1)
    return static_cast<int32_t>(std::stol(*node, nullptr, 16));
  const char which = (*node)[0];
  if (which == '0')
    return 10;
  if (std::isdigit(static_cast<unsigned char>(which)))
    return which - '0';
  if (std::isupper(static_cast<unsigned char>(which)))
    return which - 'A' + 10;
  // The two letter cases overlap by one: "A" is 10 and "B" 11, while "a" is 11 and "b" 12.
  return which - 'a' + 11;
}

DropFileCall readDropFile(const std::string& path, const DropFileSettings& reading) {
  const std::string name = baseName(path);
  const std::optional<DropFileKind> kind = dropFileKindOf(name);
  if (!kind) {
    throw DropFileError(path + ": not a drop file name (DOOR32.SYS, DOOR.SYS or DORINFOn.DEF)");
  }
  // Outside the try below, as these errors already start with the path and would otherwise carry
  // it twice.
  const std::string text = regularFileText(path);
  DropFileCall call;
  try {
    switch (*kind) {
    case DropFileKind::Door32Sys:
      call = readDoor32Sys(text, reading);
      break;
    case DropFileKind::DoorSys:
      call = readDoorSys(text, reading);
      break;
    case DropFileKind::DorInfo:
      call = readDorInfo(text, dorInfoNodeOf(name).value_or(1), reading);
      break;
    }
  } catch (const DropFileError& error) {
    throw DropFileError(path + ": " + error.what());
  }
  // DORINFO1.DEF, written for every node, cannot say which one the call is on.
  if (reading.node)
    call.node = *reading.node;
  return call;
}

} // namespace lnx
