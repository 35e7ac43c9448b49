#include "app/sysop/SysopPager.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <iostream>
#include <vector>

#include "app/sysop/PrintableName.h"
#include "linux/text/Cp437.h"

extern char** environ;

namespace lnx {
namespace {

std::string timeStamp() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  return std::string(text, std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local));
}

} // namespace

SysopPager::SysopPager(const SysopSettings& settings, std::string socketPath)
    : pageCommand_(settings.pageCommand), logFile_(settings.logFile),
      socketPath_(std::move(socketPath)) {}

SysopPager::~SysopPager() {
  if (command_ > 0)
    waitpid(command_, nullptr, WNOHANG);
}

std::string SysopPager::pageText(const CallInfo& call, const std::string& socketPath) {
  const std::string caller = call.callerName.empty()
                                 ? "a caller"
                                 : "caller " + cp437ToUtf8(printableName(call.callerName));
  return "node " + std::to_string(call.channel) + ": " + caller +
         " waiting, attach with gm_dt10 attach " + socketPath;
}

void SysopPager::page(const CallInfo& call) {
  const std::string text = pageText(call, socketPath_);
  std::cerr << "gm_dt10: " << text << std::endl;
  writeLog(text);
  if (!pageCommand_.empty())
    runPageCommand(call);
}

void SysopPager::writeLog(const std::string& text) {
  const int fd = open(logFile_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) {
    std::cerr << "gm_dt10: cannot write the log " << logFile_ << ": " << std::strerror(errno)
              << "\n";
    return;
  }
  const std::string line = timeStamp() + " " + text + "\n";
  [[maybe_unused]] const ssize_t n = write(fd, line.data(), line.size());
  close(fd);
}

// The command's standard input and output are not the caller's line (a stdio line is
// the door's own): both read and write /dev/null. "--" ends its options, so a name that
// starts with "-" is an operand.
void SysopPager::runPageCommand(const CallInfo& call) {
  std::vector<std::string> args{pageCommand_, "--", std::to_string(call.channel),
                                cp437ToUtf8(printableName(call.callerName))};
  std::vector<char*> argv;
  for (std::string& arg : args)
    argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  // The command starts with every signal at its default and none blocked: the door
  // ignores SIGPIPE and SIGXFSZ for itself, not for the command. (glibc's two internal
  // signals, which sigfillset leaves out, stay as its posix_spawn sets them.)
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigfillset(&defaults);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  sigset_t noneBlocked;
  sigemptyset(&noneBlocked);
  posix_spawnattr_setsigmask(&attributes, &noneBlocked);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  const int error =
      posix_spawnp(&command_, pageCommand_.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) {
    command_ = -1;
    std::cerr << "gm_dt10: cannot run the page command " << pageCommand_ << ": "
              << std::strerror(error) << "\n";
  }
}

} // namespace lnx
