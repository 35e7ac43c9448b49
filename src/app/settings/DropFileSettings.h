// The settings for reading a BBS's drop file, where BBSes mean different things by a line:
//
//   dropfile-name shown|alias|real
//                      the caller's name: shown (default) is the name the BBS shows,
//                      DOOR32.SYS's alias (line 7, else the real name, line 6) and
//                      DOOR.SYS's line 10; alias prefers DOOR.SYS's alias line (36), but
//                      never a handle cut short (a line 36 that line 10 begins with);
//                      real takes DOOR32.SYS's real name (line 6, else the alias)
//   name-case as-written|proper
//                      a name written all in capitals ("NIGHT OWL RIDER") is shown as
//                      the BBS wrote it (default), or proper-cased ("Night Owl Rider")
//   dropfile-time minutes|seconds
//                      what DOOR32.SYS's line 9 counts: minutes (default), or seconds
//                      as WWIV writes them
//   node N             the node the call is on, whatever the drop file says: DORINFO1.DEF
//                      and DORINFO.DEF, written for every node, cannot say it
#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace lnx {

enum class DropFileName : uint8_t { Shown, Alias, Real };

struct DropFileSettings {
  DropFileName name = DropFileName::Shown;
  bool properCase = false;
  bool timeInSeconds = false;
  std::optional<int32_t> node{};
};

// Applies one of the settings above; false when the key is not one of them. Throws
// std::runtime_error naming origin on a bad value.
bool applyDropFileSetting(const std::string& key, const std::string& value,
                          const std::string& origin, DropFileSettings& settings);

} // namespace lnx
