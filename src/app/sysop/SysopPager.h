// Pages a sysop who is not attached when the chat begins, where a Linux sysop looks: one
// line on standard error, the same line in the door's log, and the page command (when
// set) run once as "PROGRAM -- CHANNEL NAME", through posix_spawnp: no shell, so nothing
// in a caller's name can become a command. The name is the printable one (PrintableName.h)
// everywhere.
#pragma once
#include <sys/types.h>

#include <string>

#include "app/settings/SysopSettings.h"
#include "app/sysop/CallInfo.h"

namespace lnx {

class SysopPager {
 public:
  SysopPager(const SysopSettings& settings, std::string socketPath);
  // Reaps the page command when it has ended; one still running is left to finish.
  ~SysopPager();
  SysopPager(const SysopPager&) = delete;
  SysopPager& operator=(const SysopPager&) = delete;

  void page(const CallInfo& call);

  // "node 1: caller Carol Caller waiting, attach with gm_dt10 attach PATH" (UTF-8).
  static std::string pageText(const CallInfo& call, const std::string& socketPath);

 private:
  void writeLog(const std::string& text);
  void runPageCommand(const CallInfo& call);

  std::string pageCommand_;
  std::string logFile_;
  std::string socketPath_;
  pid_t command_ = -1;
};

} // namespace lnx
