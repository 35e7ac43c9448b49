/*
 * Turns one key and its text value into a field of DropFileSettings. Each value is parsed before
 * it is assigned, so a bad one throws with the origin in front and leaves the field as it was.
 */
#include "app/settings/DropFileSettings.h"

#include <stdexcept>

namespace lnx {
namespace {

constexpr int32_t kHighestNode = 65535;

[[noreturn]] void fail(const std::string& origin, const std::string& message) {
  throw std::runtime_error(origin + ": " + message);
}

DropFileName parseName(const std::string& value, const std::string& origin) {
  if (value == "shown")
    return DropFileName::Shown;
  if (value == "alias")
    return DropFileName::Alias;
  if (value == "real")
    return DropFileName::Real;
  fail(origin, "dropfile-name is shown, alias or real, not \"" + value + "\"");
}

// Matches the whole value, case included. The word for false comes first: with "as-written",
// "proper" the value "proper" gives true, and swapping the two would invert the setting.
bool choice(const std::string& value, const char* no, const char* yes, const std::string& key,
            const std::string& origin) {
  if (value == no)
    return false;
  if (value == yes)
    return true;
  fail(origin, key + " is " + no + " or " + yes + ", not \"" + value + "\"");
}

int32_t parseNode(const std::string& value, const std::string& origin) {
  // The order matters: the length and digit tests keep std::stol from throwing an error of its own
  // without the origin. "00042" gives 42, while "0" and "99999" reach the range tests and are
  // refused.
  if (value.empty() || value.size() > 5 ||
      value.find_first_not_of("0123456789") != std::string::npos || std::stol(value) < 1 ||
      std::stol(value) > kHighestNode)
    fail(origin,
         "node is a number from 1 to " + std::to_string(kHighestNode) + ", not \"" + value + "\"");
  return static_cast<int32_t>(std::stol(value));
}

} // namespace

bool applyDropFileSetting(const std::string& key, const std::string& value,
                          const std::string& origin, DropFileSettings& settings) {
  if (key == "dropfile-name") {
    settings.name = parseName(value, origin);
  } else if (key == "name-case") {
    settings.properCase = choice(value, "as-written", "proper", key, origin);
  } else if (key == "dropfile-time") {
    settings.timeInSeconds = choice(value, "minutes", "seconds", key, origin);
  } else if (key == "node") {
    settings.node = parseNode(value, origin);
  } else {
    return false;
  }
  return true;
}

} // namespace lnx
