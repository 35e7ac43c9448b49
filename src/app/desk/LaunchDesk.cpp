/*
 * Replaces the running process with the desk program found in the same directory, handing on the
 * arguments. On success execv does not return, so the code after it is the failure path.
 */
#include "app/desk/LaunchDesk.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <iostream>

namespace lnx::desk {
namespace {

constexpr const char* kDeskProgram = "gm_dt10-desk";

// The desk program beside this one: the two are built and installed together.
std::string programBesideThis() {
  char self[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0)
    return kDeskProgram;
  // readlink writes no ending null, so the length bounds the text. "/usr/bin/gm_dt10" gives
  // "/usr/bin/gm_dt10-desk".
  const std::string path(self, static_cast<std::size_t>(length));
  return path.substr(0, path.rfind('/') + 1) + kDeskProgram;
}

} // namespace

int launchDesk(const std::vector<std::string>& args) {
  const std::string program = programBesideThis();
  std::vector<std::string> words{program};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // argv points into the strings of words, which must not change or grow from here on.
  for (std::string& word : words)
    argv.push_back(word.data());
  argv.push_back(nullptr);
  execv(program.c_str(), argv.data());
  // Saved before the output below can change errno.
  const int error = errno;
  std::cerr << "gm_dt10 desk: cannot run " << program << ": " << std::strerror(error)
            << (error == ENOENT ? " (a build without libwebsockets has no desk)" : "") << "\n";
  return 1;
}

} // namespace lnx::desk
