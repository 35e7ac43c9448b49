#include "linux/ErrorFileName.h"

#include <sys/stat.h>
#include <unistd.h>

namespace lnx {

namespace {

constexpr const char* kWrittenName = "GM_DT10.err";
constexpr const char* kShownName = "GM_DT10.ERR";

} // namespace

void linkErrorFileName() {
  struct stat info {};
  if (lstat(kWrittenName, &info) != 0 || !S_ISREG(info.st_mode))
    return;
  if (lstat(kShownName, &info) == 0)
    return; // the same file on a filesystem without case, or one the sysop made
  [[maybe_unused]] int ignored = symlink(kWrittenName, kShownName);
}

} // namespace lnx
