/*
 * Turns a DOS path into a host path in two stages. parseDosPath() works on text alone, picking the
 * drive and reducing the path to a list of names below its root. resolveDosPath() then starts at
 * the drive's mounted directory and walks the names, looking each one up in the host directory
 * reached so far so that the host's own spelling is used. Paths that cannot be followed throw
 * DosError.
 */
#include "pc/DosPath.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <optional>

#include "pc/DosError.h"
#include "pc/FailureNumber.h"

namespace pc {
namespace {

// DOS names compare without regard to case in the ASCII letters only; bytes above 127
// (code page 437) compare as they are.
char asciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool sameDosName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return asciiUpper(x) == asciiUpper(y);
         });
}

bool isSeparator(char c) { return c == '\\' || c == '/'; }

bool hasDriveLetter(std::string_view path) {
  return path.size() >= 2 && path[1] == ':' && asciiUpper(path[0]) >= 'A' &&
         asciiUpper(path[0]) <= 'Z';
}

// Applies the names of a relative DOS path to `names`; empty names (a doubled "\") and
// "." change nothing, ".." never climbs above the root.
void applyNames(std::string_view path, std::vector<std::string>& names) {
  // Each pass takes the text up to the next separator. With names holding DATA, the path
  // "..\X.TXT" first pops DATA and then adds X.TXT.
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = start;
    while (end < path.size() && !isSeparator(path[end])) {
      ++end;
    }
    std::string_view name = path.substr(start, end - start);
    if (name == "..") {
      if (!names.empty()) {
        names.pop_back();
      }
    } else if (!name.empty() && name != ".") {
      names.emplace_back(name);
    }
    start = end + 1;
  }
}

bool isDirectory(const std::string& hostPath) {
  struct stat info {};
  return ::stat(hostPath.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The entry of a host directory that matches a DOS name: the exact spelling first, else
// the first case-insensitive match in name order, so that the choice is repeatable.
std::optional<std::string> findEntry(const std::string& directory, const std::string& name) {
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(directory.c_str()), ::closedir);
  // A directory that cannot be opened looks the same to the caller as one without a match.
  if (!dir) {
    return std::nullopt;
  }
  std::optional<std::string> best;
  while (const dirent* entry = ::readdir(dir.get())) {
    std::string_view entryName = entry->d_name;
    if (entryName == "." || entryName == ".." || !sameDosName(entryName, name)) {
      continue;
    }
    if (entryName == name) {
      return name;
    }
    // readdir() returns entries in no set order, so the smallest matching name is kept and the
    // scan runs on, in case the exact spelling comes later.
    if (!best || entryName < *best) {
      best = std::string(entryName);
    }
  }
  return best;
}

// The directory must not be empty, since back() needs a character; mountRoot() refuses an empty
// root. The test avoids a doubled slash when the root is "/".
std::string joinHost(const std::string& directory, const std::string& name) {
  return directory.back() == '/' ? directory + name : directory + "/" + name;
}

std::string mountRoot(const DriveMounts& mounts, char drive, std::string_view dosPath) {
  auto it = mounts.roots.find(drive);
  if (it == mounts.roots.end() || it->second.empty()) {
    throw DosError(kPathNotFound, "path not found: " + std::string(dosPath) + ": drive " +
                                      std::string(1, drive) + ": is not mounted");
  }
  if (!isDirectory(it->second)) {
    throw DosError(kPathNotFound, "path not found: " + std::string(dosPath) + ": root of drive " +
                                      std::string(1, drive) + ": is not a directory");
  }
  return it->second;
}

} // namespace

DosPathParts parseDosPath(const DriveMounts& mounts, std::string_view dosPath) {
  // Host calls take C strings, which would end at the NUL and name a different file.
  if (dosPath.find('\0') != std::string_view::npos) {
    throw DosError(kBadFileName, "bad file name: a DOS path holds a NUL byte");
  }
  DosPathParts parts;
  parts.drive = asciiUpper(mounts.currentDrive);
  std::string_view rest = dosPath;
  if (hasDriveLetter(rest)) {
    parts.drive = asciiUpper(rest[0]);
    rest.remove_prefix(2);
  }
  bool fromRoot = !rest.empty() && isSeparator(rest[0]);
  // With current drive C and current directory "\BBS", "C:X.DAT" gives BBS and X.DAT, while
  // "\X.DAT" and "D:X.DAT" both give X.DAT alone.
  if (!fromRoot && parts.drive == asciiUpper(mounts.currentDrive)) {
    applyNames(mounts.currentDirectory, parts.names);
  }
  applyNames(rest, parts.names);
  return parts;
}

std::string resolveDosPath(const DriveMounts& mounts, std::string_view dosPath) {
  DosPathParts parts = parseDosPath(mounts, dosPath);
  std::string host = mountRoot(mounts, parts.drive, dosPath);
  for (size_t i = 0; i < parts.names.size(); ++i) {
    const std::string& name = parts.names[i];
    bool last = i + 1 == parts.names.size();
    std::optional<std::string> entry = findEntry(host, name);
    // Names before the last must exist and be directories; the last may be missing. Since ".." was
    // applied beforehand, a directory that it cancelled is not looked up here. A path with no
    // names yields the mount root itself.
    if (!last && !entry) {
      throw DosError(kPathNotFound,
                     "path not found: " + std::string(dosPath) + ": no directory " + name);
    }
    host = joinHost(host, entry.value_or(name));
    if (!last && !isDirectory(host)) {
      throw DosError(kPathNotFound, "path not found: " + std::string(dosPath) + ": " + name +
                                        " is not a directory");
    }
  }
  return host;
}

// The whole string is compared, so a name with a drive or directory in front, such as "C:CONS", is
// treated as a file.
bool isConsoleDevice(std::string_view dosPath) {
  return sameDosName(dosPath, "CONS:") || sameDosName(dosPath, "CONS");
}

} // namespace pc
