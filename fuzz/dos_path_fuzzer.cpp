// DOS paths resolved against a real directory tree with links in it. Resolution keeps a
// path inside its drive: the host path is the drive's root and then one entry per DOS name
// (each the name itself without regard to case; "." and ".." were applied to the names,
// so none reaches the host), and so it climbs above the root only through a link the
// drive's owner made to point outside: a link inside the tree pointing up ("..") does not
// take a DOS path out, because ".." never reaches the host. A path that fails, fails with
// "path not found" or "bad file name".
//
// The first byte picks the current directory; the rest is the DOS path.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "pc/DosError.h"
#include "pc/DosPath.h"
#include "pc/DriveMounts.h"
#include "pc/FailureNumber.h"
#include "support/Fail.h"
#include "support/Scratch.h"

namespace {

namespace fs = std::filesystem;

struct Tree {
  fs::path top;
  pc::DriveMounts mounts;
};

void touch(const fs::path& path) { std::ofstream(path) << "x"; }

const Tree& tree() {
  static const Tree made = [] {
    Tree tree;
    tree.top = fuzz::scratchDirectory();
    const fs::path c = tree.top / "c";
    const fs::path d = tree.top / "d";
    fs::create_directories(tree.top / "outside" / "deeper");
    touch(tree.top / "outside" / "secret");
    fs::create_directories(c / "Data" / "Sub");
    fs::create_directories(c / "DATA2");
    fs::create_directories(d / "Only");
    touch(c / "FILE.TXT");
    touch(c / "file.txt");
    touch(c / "Data" / "Sub" / "file.txt");
    touch(d / "Only" / "x.dat");
    fs::create_directory_symlink("Data", c / "inlink");
    fs::create_directory_symlink("../Data", c / "Data" / "back");
    fs::create_directory_symlink("..", c / "Data" / "parent"); // C:'s root again
    fs::create_directory_symlink("..", c / "uplink");          // out of C:
    fs::create_directory_symlink(tree.top / "outside", c / "abslink");
    fs::create_directory_symlink("../../../outside", c / "Data" / "Sub" / "out");
    fs::create_symlink("loop", c / "loop");
    fs::create_symlink("nowhere", c / "dangling");
    tree.mounts.roots['C'] = c.string();
    tree.mounts.roots['D'] = d.string();
    tree.mounts.roots['E'] = (tree.top / "missing").string();
    return tree;
  }();
  return made;
}

const char* const kCurrentDirectories[] = {
    "\\", "\\DATA", "\\data\\sub", "\\inlink", "\\Data\\PARENT", "\\uplink", "\\..\\.."};

bool sameDosName(std::string_view a, std::string_view b) {
  if (a.size() != b.size())
    return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const auto up = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
    if (up(a[i]) != up(b[i]))
      return false;
  }
  return true;
}

bool inside(const fs::path& path, const fs::path& root) {
  const std::string p = path.string();
  const std::string r = root.string();
  return p == r || p.rfind(r + "/", 0) == 0;
}

void checkResolved(const pc::DriveMounts& mounts, std::string_view dosPath,
                   const std::string& host) {
  const pc::DosPathParts parts = pc::parseDosPath(mounts, dosPath);
  const std::string& root = mounts.roots.at(parts.drive);
  if (host.rfind(root, 0) != 0)
    fuzz::fail("a resolved path that does not start at its drive's root");
  std::vector<std::string> entries;
  std::string_view rest = std::string_view(host).substr(root.size());
  while (!rest.empty()) {
    if (rest[0] != '/')
      fuzz::fail("a resolved path that runs on past its root's name");
    rest.remove_prefix(1);
    const size_t slash = rest.find('/');
    entries.emplace_back(rest.substr(0, slash));
    rest.remove_prefix(slash == std::string_view::npos ? rest.size() : slash);
  }
  if (entries.size() != parts.names.size())
    fuzz::fail("a resolved path with another count of names than the DOS path");
  const fs::path realRoot = fs::canonical(root);
  fs::path prefix = root;
  bool outward = false; // through a link the owner made to outside the drive
  for (size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].empty() || entries[i] == "." || entries[i] == "..")
      fuzz::fail("an empty, \".\" or \"..\" name reached the host");
    if (!sameDosName(entries[i], parts.names[i]))
      fuzz::fail("a host entry that is not the DOS name without regard to case");
    if (i + 1 == entries.size())
      break;
    prefix /= entries[i];
    std::error_code error;
    if (fs::is_symlink(prefix) && !inside(fs::canonical(prefix, error), realRoot))
      outward = true;
  }
  if (outward)
    return;
  std::error_code error;
  // The directory the last name lies in (the root itself for the root).
  const fs::path directory =
      fs::canonical(entries.empty() ? fs::path(host) : fs::path(host).parent_path(), error);
  if (error)
    fuzz::fail("a resolved directory that does not exist");
  if (!inside(directory, realRoot))
    fuzz::fail("a DOS path left its drive with no outward link in it");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0)
    return 0;
  pc::DriveMounts mounts = tree().mounts;
  mounts.currentDirectory = kCurrentDirectories[data[0] % std::size(kCurrentDirectories)];
  mounts.currentDrive = (data[0] & 0x80) != 0 ? 'D' : 'C';
  const std::string_view dosPath(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::string host;
  try {
    host = pc::resolveDosPath(mounts, dosPath);
  } catch (const pc::DosError& error) {
    if (error.number() != pc::kPathNotFound && error.number() != pc::kBadFileName)
      fuzz::fail("a path that fails other than not found or bad name");
    return 0;
  }
  checkResolved(mounts, dosPath, host);
  return 0;
}
