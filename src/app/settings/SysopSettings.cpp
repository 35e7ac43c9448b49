/*
 * Turns one key and its text value into a field of SysopSettings, returning false for a key it
 * does not know so that the caller can try elsewhere.
 */
#include "app/settings/SysopSettings.h"

#include <stdexcept>

namespace lnx {
namespace {

[[noreturn]] void fail(const std::string& origin, const std::string& message) {
  throw std::runtime_error(origin + ": " + message);
}

std::chrono::seconds parseWait(const std::string& value, const std::string& origin) {
  const bool inSeconds = !value.empty() && value.back() == 's';
  const std::string digits = inSeconds ? value.substr(0, value.size() - 1) : value;
  // "90s" gives 90 seconds, "5" gives 300 and "s" alone is refused. Six digits at most keep
  // std::stol and the product in range: 999999 minutes are 59999940 seconds.
  if (digits.empty() || digits.size() > 6 ||
      digits.find_first_not_of("0123456789") != std::string::npos)
    fail(origin,
         "sysop-wait is a number of minutes, or of seconds with an s, not \"" + value + "\"");
  const long number = std::stol(digits);
  return std::chrono::seconds(inSeconds ? number : number * 60);
}

std::string required(const std::string& value, const std::string& key, const std::string& origin) {
  if (value.empty())
    fail(origin, key + " needs a value");
  return value;
}

} // namespace

bool applySysopSetting(const std::string& key, const std::string& value, const std::string& origin,
                       SysopSettings& settings) {
  if (key == "sysop-wait") {
    settings.sysopWait = parseWait(value, origin);
  } else if (key == "page-command") {
    // An empty value is accepted here, unlike for transcript and log, and clears a command set
    // earlier.
    settings.pageCommand = value;
  } else if (key == "transcript") {
    settings.transcriptDirectory = required(value, key, origin);
  } else if (key == "log") {
    settings.logFile = required(value, key, origin);
  } else {
    return false;
  }
  return true;
}

} // namespace lnx
