/*
 * Builds the shell command that starts the door, and reads back the pid, exit status and port that
 * the run leaves in files.
 */
#include "support/DoorShell.h"

#include <cstdlib>
#include <regex>

#include "support/Files.h"
#include "support/Tmux.h"

namespace e2e {

std::string doorCommand(const std::string& arguments) {
  // exec keeps the shell's pid, so the number echoed beforehand is the door's own.
  return "sh -c 'echo $$ > ../door.pid; exec \"$0\" \"$@\"' '" + std::string(GM_DT10_BINARY) +
         "' " + arguments;
}

pid_t pidIn(const std::filesystem::path& file) {
  return static_cast<pid_t>(std::atoi(testfiles::readFile(file).c_str()));
}

std::optional<int> statusIn(const std::filesystem::path& file) {
  const std::string status = testfiles::readFile(file);
  if (status.empty())
    return std::nullopt;
  return std::stoi(status);
}

uint16_t listeningPortIn(const std::filesystem::path& errors) {
  std::smatch found;
  const std::regex waits("waits for a caller on port ([0-9]+)");
  // The matches in found point into this string, so it must outlive the lambda.
  std::string said;
  waitUntil([&] {
    said = testfiles::readFile(errors);
    return std::regex_search(said, found, waits);
  });
  return found.empty() ? 0 : static_cast<uint16_t>(std::stoi(found[1]));
}

} // namespace e2e
