#pragma once
// The test process's stdin replaced by another descriptor for a scope, and put back: the
// door decides from its stdin whether a caller is there, and a test must not depend on
// what the runner gave it.
#include <fcntl.h>
#include <unistd.h>

namespace testfiles {

class StdinAs {
 public:
  explicit StdinAs(int fd) : saved_(dup(STDIN_FILENO)) { dup2(fd, STDIN_FILENO); }
  ~StdinAs() {
    dup2(saved_, STDIN_FILENO);
    close(saved_);
  }
  StdinAs(const StdinAs&) = delete;
  StdinAs& operator=(const StdinAs&) = delete;

 private:
  int saved_;
};

// /dev/null as stdin: no caller there.
class NoCallerOnStdin {
 public:
  NoCallerOnStdin() : null_(open("/dev/null", O_RDONLY | O_CLOEXEC)), stdin_(null_) {}
  ~NoCallerOnStdin() { close(null_); }
  NoCallerOnStdin(const NoCallerOnStdin&) = delete;
  NoCallerOnStdin& operator=(const NoCallerOnStdin&) = delete;

 private:
  int null_;
  StdinAs stdin_;
};

} // namespace testfiles
