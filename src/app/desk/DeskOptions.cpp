/*
 * Turns the desk's command line into a DeskOptions, starting from the defaults in that struct.
 * Arguments are read left to right, so a repeated option keeps its last value; the rules that join
 * several options are checked after the loop, which makes their order free.
 */
#include "app/desk/DeskOptions.h"

#include <stdexcept>

namespace lnx::desk {

DeskOptions parseDeskOptions(const std::vector<std::string>& args) {
  DeskOptions options;
  bool directoryGiven = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Checked once here, so that the ++i in each branch below stays inside args.
    const bool takesValue =
        arg == "--port" || arg == "--listen" || arg == "--cert" || arg == "--key";
    if (takesValue && i + 1 >= args.size())
      throw std::runtime_error(arg + " needs a value");
    if (arg == "--port") {
      const std::string& value = args[++i];
      std::size_t end = 0;
      int port = 0;
      try {
        port = std::stoi(value, &end);
      } catch (const std::exception&) {
        end = 0;
      }
      // "80x" stops stoi at 2 of 3 characters and is refused. An empty value passes the length
      // test, but port is still 0 and fails the range.
      if (end != value.size() || port < 1 || port > 65535)
        throw std::runtime_error("--port " + value + ": not a port number");
      options.port = port;
    } else if (arg == "--listen") {
      options.address = args[++i];
    } else if (arg == "--cert") {
      options.certificate = args[++i];
    } else if (arg == "--key") {
      options.key = args[++i];
    } else if (!arg.empty() && arg[0] == '-') {
      throw std::runtime_error("unknown option " + arg);
    } else if (directoryGiven) {
      throw std::runtime_error("one directory only");
    } else {
      options.directory = arg;
      directoryGiven = true;
    }
  }
  // "/run/x//" becomes "/run/x", while "/" alone is kept.
  while (options.directory.size() > 1 && options.directory.back() == '/')
    options.directory.pop_back();
  if (options.certificate.empty() != options.key.empty())
    throw std::runtime_error("--cert and --key go together");
  // Compared as text: another spelling of a loopback address needs a certificate too.
  const bool loopback =
      options.address == "127.0.0.1" || options.address == "::1" || options.address == "localhost";
  if (!loopback && options.certificate.empty())
    throw std::runtime_error("--listen " + options.address +
                             " serves the chats beyond this machine: give --cert and --key, "
                             "or keep 127.0.0.1 behind a reverse proxy");
  return options;
}

} // namespace lnx::desk
