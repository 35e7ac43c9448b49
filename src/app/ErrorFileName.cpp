/*
 * Gives an existing regular error file a second name, GM_DT10.ERR, through a symbolic link beside
 * it; when that cannot be done, nothing is reported.
 */
#include "app/ErrorFileName.h"

#include <sys/stat.h>
#include <unistd.h>

namespace lnx {

namespace {

constexpr const char* kShownName = "GM_DT10.ERR";

} // namespace

void linkErrorFileName(const std::string& errorFilePath) {
  struct stat info {};
  if (lstat(errorFilePath.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
    return;
  const auto slash = errorFilePath.rfind('/');
  const std::string directory = slash == std::string::npos ? "." : errorFilePath.substr(0, slash);
  const std::string name = errorFilePath.substr(slash == std::string::npos ? 0 : slash + 1);
  const std::string shown = directory + "/" + kShownName;
  if (name == kShownName || lstat(shown.c_str(), &info) == 0)
    return; // the same file already, or an entry the sysop made
  // The target is the bare name, resolved from the link's own directory: for /d/GM_DT10.err,
  // /d/GM_DT10.ERR points to GM_DT10.err.
  [[maybe_unused]] int ignored = symlink(name.c_str(), shown.c_str());
}

} // namespace lnx
