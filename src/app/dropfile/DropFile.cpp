#include "app/dropfile/DropFile.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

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
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    throw DropFileError(path + ": cannot be read: " + std::strerror(errno));
  }
  std::string text;
  text.reserve(1024);
  std::istreambuf_iterator<char> it(in);
  for (std::istreambuf_iterator<char> end; it != end && text.size() <= DropFileLines::kMaxBytes;
       ++it) {
    text += *it;
  }
  if (in.bad()) {
    throw DropFileError(path + ": cannot be read");
  }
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
