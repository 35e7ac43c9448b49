/*
 * Runs real programs in the panes of a private tmux server and reads back what they show, by
 * starting the tmux client once for each command. Every Tmux method goes through tmux(), which
 * puts the socket and config options in front and hands the list to runProgram; screen and format
 * return that program's output, and the wait methods poll them through waitUntil. The constructor
 * only writes the config file, and start must come before anything that names a session. Beside
 * this, the process helpers read /proc directly to find descendants and tell whether a process is
 * gone or stopped.
 */
#include "support/Tmux.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace e2e {

namespace {

constexpr Millis kPollInterval = 5ms;

// Our environment with a UTF-8 locale (tmux decides its encoding by it) and
// without TMUX, so that a run inside tmux does not talk to the outer server.
std::vector<std::string> childEnvironment() {
  std::vector<std::string> result;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    if (text.rfind("LC_ALL=", 0) == 0 || text.rfind("LANG=", 0) == 0 ||
        text.rfind("TMUX=", 0) == 0 || text.rfind("TMUX_PANE=", 0) == 0) {
      continue;
    }
    result.push_back(text);
  }
  // Added after the inherited entries were dropped, so each name occurs once and the child can't
  // pick up an older value.
  result.emplace_back("LANG=C.UTF-8");
  result.emplace_back("LC_ALL=C.UTF-8");
  return result;
}

// Gives -1 when the process has gone or its line can't be parsed, which also ends the climb in
// descendantsNamed.
pid_t parentOf(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  // "pid (comm) state ppid ...": comm may hold blanks and parentheses, so read after the last ')'.
  const std::size_t close = line.rfind(')');
  if (close == std::string::npos)
    return -1;
  // For "12 (a) b) S 7 ..." the rest is " S 7 ...", which gives state S and parent 7.
  std::istringstream rest(line.substr(close + 1));
  char state = 0;
  pid_t parent = -1;
  rest >> state >> parent;
  return parent;
}

} // namespace

std::vector<char*> argvPointers(std::vector<std::string>& texts) {
  std::vector<char*> result;
  for (std::string& text : texts)
    result.push_back(text.data());
  result.push_back(nullptr);
  return result;
}

// A failed pipe or spawn leaves the result at status -1 with empty output, so callers see it as a
// program that did not exit normally.
ProgramResult runProgram(const std::vector<std::string>& argv) {
  ProgramResult result;
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0)
    return result;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The copy made on standard output loses the close-on-exec flag and stays open in the child,
  // while both original pipe ends close at exec.
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<std::string> args = argv;
  std::vector<std::string> env = childEnvironment();
  pid_t pid = -1;
  // The pointer lists are temporaries that live until this call returns, and the strings they
  // point into are args and env, which outlive it.
  const int spawned = posix_spawnp(&pid, args[0].c_str(), &actions, nullptr,
                                   argvPointers(args).data(), argvPointers(env).data());
  posix_spawn_file_actions_destroy(&actions);
  // Our own write end has to go before the read loop: while it is open, read would never report
  // the end of the output.
  close(out[1]);
  if (spawned == 0) {
    char chunk[4096];
    ssize_t count = 0;
    // The output is drained before waitpid, because a child that fills the pipe blocks until
    // someone reads and would then never exit. The loop ends once every holder of the write end
    // has closed it.
    while ((count = read(out[0], chunk, sizeof chunk)) != 0) {
      if (count < 0 && errno == EINTR)
        continue;
      if (count < 0)
        break;
      result.output.append(chunk, static_cast<std::size_t>(count));
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  close(out[0]);
  return result;
}

std::string cp437TelnetCommand(int port) {
  return std::string(CP437TERM_BINARY) + " telnet -8 127.0.0.1 " + std::to_string(port);
}

bool haveProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::istringstream directories(path != nullptr ? path : "/usr/bin:/bin");
  std::string directory;
  while (std::getline(directories, directory, ':')) {
    if (access((directory + "/" + name).c_str(), X_OK) == 0)
      return true;
  }
  return false;
}

bool waitUntil(const std::function<bool()>& done, Millis bound) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  // The condition is tested before the clock, so even a bound of zero gives it one try. The bound
  // doesn't interrupt done() itself; a slow call is waited for.
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline)
      return false;
    std::this_thread::sleep_for(kPollInterval);
  }
  return true;
}

std::vector<pid_t> descendantsNamed(pid_t pid, const std::string& comm) {
  std::vector<pid_t> all;
  if (DIR* proc = opendir("/proc")) {
    while (dirent* entry = readdir(proc)) {
      const pid_t candidate = static_cast<pid_t>(std::atoi(entry->d_name));
      // Entries of /proc that aren't numbers, such as "self", turn into 0 and are left out.
      if (candidate > 0)
        all.push_back(candidate);
    }
    closedir(proc);
  }
  std::vector<pid_t> found;
  for (pid_t candidate : all) {
    if (commandName(candidate) != comm)
      continue;
    // Climbs from the parent upwards, so pid itself is never among the results. The climb ends at
    // process 1, or at -1 when an ancestor has exited meanwhile.
    for (pid_t up = parentOf(candidate); up > 1; up = parentOf(up)) {
      if (up == pid) {
        found.push_back(candidate);
        break;
      }
    }
  }
  return found;
}

std::string commandName(pid_t pid) {
  std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(comm, name);
  return name;
}

bool processExists(pid_t pid) {
  // A zombie has exited too: it only waits for its parent.
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line))
    return false;
  const std::size_t close = line.rfind(')');
  // The state letter stands two places after the last parenthesis: in "12 (cat) Z 1" that is index
  // 7, and index 9 holds the Z.
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

bool processStopped(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line))
    return false;
  const std::size_t close = line.rfind(')');
  // Upper-case T only: Linux shows a stop under a tracer as a lower-case t.
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'T';
}

Tmux::Tmux(std::string socketName, std::string configFile)
    : socket_(std::move(socketName)), config_(std::move(configFile)) {
  // The stream closes at the end of the constructor, so the file is complete before the first tmux
  // command can make a server read it. waitForExit depends on remain-on-exit, since without it a
  // pane vanishes together with its program.
  std::ofstream config(config_);
  config << "set -g status off\n"
            "set -g remain-on-exit on\n"
            "set -g remain-on-exit-format ''\n"
            "set -g history-limit 0\n"
            "set -g escape-time 0\n";
}

Tmux::~Tmux() {
  // tmux may leave the socket file behind when its server is killed.
  std::string socketPath = tmux({"display-message", "-p", "#{socket_path}"}).output;
  if (!socketPath.empty() && socketPath.back() == '\n')
    socketPath.pop_back();
  // The socket path had to be asked for first, as a killed server can no longer answer.
  tmux({"kill-server"});
  if (!socketPath.empty())
    unlink(socketPath.c_str());
}

ProgramResult Tmux::tmux(std::vector<std::string> args) {
  // These are options of tmux itself and must precede the subcommand. The same socket name in each
  // call is what leads them all to the same server.
  args.insert(args.begin(), {"tmux", "-u", "-L", socket_, "-f", config_});
  return runProgram(args);
}

bool Tmux::start(const std::string& session, int columns, int rows, const std::string& command) {
  return tmux({"new-session", "-d", "-s", session, "-x", std::to_string(columns), "-y",
               std::to_string(rows), command})
             .status == 0;
}

void Tmux::type(const std::string& session, const std::string& text) {
  // With -l the text "Enter" is typed as five letters; press leaves it out, so there the same word
  // is a key.
  tmux({"send-keys", "-t", session, "-l", text});
}

void Tmux::press(const std::string& session, const std::string& key) {
  tmux({"send-keys", "-t", session, key});
}

std::string Tmux::screen(const std::string& session, bool withColors) {
  std::vector<std::string> args{"capture-pane", "-p", "-t", session};
  if (withColors)
    args.emplace_back("-e");
  return tmux(args).output;
}

std::vector<std::string> Tmux::rows(const std::string& session) {
  std::vector<std::string> result;
  std::istringstream lines(screen(session));
  std::string line;
  while (std::getline(lines, line))
    result.push_back(line);
  return result;
}

std::string Tmux::format(const std::string& session, const std::string& text) {
  std::string value = tmux({"display-message", "-p", "-t", session, text}).output;
  // Just the newline that tmux prints after the value is cut, so callers can compare the result
  // exactly.
  if (!value.empty() && value.back() == '\n')
    value.pop_back();
  return value;
}

pid_t Tmux::panePid(const std::string& session) {
  return static_cast<pid_t>(std::atoi(format(session, "#{pane_pid}").c_str()));
}

void Tmux::resize(const std::string& session, int columns, int rows) {
  tmux({"resize-window", "-t", session, "-x", std::to_string(columns), "-y", std::to_string(rows)});
}

bool Tmux::waitForText(const std::string& session, const std::string& text, Millis bound) {
  return waitUntil([&] { return screen(session).find(text) != std::string::npos; }, bound);
}

bool Tmux::waitForRow(const std::string& session, int row, const std::string& text, Millis bound) {
  return waitUntil(
      [&] {
        const std::vector<std::string> shown = rows(session);
        // Rows count from 1, and the size is checked before the row is read. The whole row must
        // equal text, unlike waitForText, which takes it anywhere on the screen.
        return static_cast<int>(shown.size()) >= row && shown[row - 1] == text;
      },
      bound);
}

bool Tmux::waitForExit(const std::string& session, Millis bound) {
  // A session that doesn't exist gives no "1" either, so the wait then runs to its bound and
  // returns false.
  return waitUntil([&] { return format(session, "#{pane_dead}") == "1"; }, bound);
}

bool Tmux::waitForPicture(const std::string& session, const std::vector<std::string>& picture,
                          Millis bound) {
  return waitUntil(
      [&] {
        std::vector<std::string> shown = rows(session);
        // Cuts off the rows below the picture, and fills up with empty rows when fewer were
        // captured, so that the comparison covers exactly the picture's height.
        shown.resize(picture.size());
        return shown == picture;
      },
      bound);
}

} // namespace e2e
