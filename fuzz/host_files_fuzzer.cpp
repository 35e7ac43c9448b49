// A whole start-up on the simulated PC with the host's files fuzzed. The input is six
// parts cut at kPartSeparator: the command tail, then syspaths.cfg, MAIN.CFG,
// channels.cfg, control.dat and userfile.dat. An empty part leaves that file absent.
// control.dat and userfile.dat go where the door will look for them: in the directories
// syspaths.cfg names, made on the simulated drive (never outside it).
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "host/HostPaths.h"
#include "pc/DosError.h"
#include "pc/DosPath.h"
#include "sim/SimMachine.h"
#include "support/WholeDoor.h"

namespace {

constexpr std::string_view kPartSeparator = "\n##\n";
constexpr size_t kParts = 6;
constexpr size_t kLongestCommandTail = 127; // a DOS command tail's limit
constexpr const char* kChatConfig = "9,U,5,U,B,Y,1,2,3,4,5,6\r\n";

std::vector<std::string_view> splitParts(std::string_view input) {
  std::vector<std::string_view> parts;
  while (parts.size() + 1 < kParts) {
    const size_t cut = input.find(kPartSeparator);
    if (cut == std::string_view::npos)
      break;
    parts.push_back(input.substr(0, cut));
    input.remove_prefix(cut + kPartSeparator.size());
  }
  parts.push_back(input);
  parts.resize(kParts);
  return parts;
}

// A syspaths.cfg directory field as the door makes it: trailing spaces cut, "\" added;
// no directory when the file is empty.
std::string directoryText(std::string_view syspaths, const std::string& field) {
  if (syspaths.empty())
    return "";
  const size_t end = field.find_last_not_of(' ');
  return field.substr(0, end == std::string::npos ? 0 : end + 1) + "\\";
}

// Writes a file at a DOS path on the simulated drive, making its directories; a path the
// drive cannot hold (another drive, a name the host refuses) is simply not written.
void placeFile(sim::SimMachine& machine, const std::string& dosPath, std::string_view bytes) {
  if (bytes.empty())
    return;
  try {
    const pc::DosPathParts parts =
        pc::parseDosPath(sim::SimMachine::mountsFor(machine.drive), dosPath);
    if (parts.drive != 'C' || parts.names.empty())
      return;
    std::filesystem::path path = machine.drive.path();
    for (size_t i = 0; i + 1 < parts.names.size(); ++i)
      path /= parts.names[i];
    std::error_code error;
    std::filesystem::create_directories(path, error);
    if (error)
      return;
    std::ofstream out(path / parts.names.back(), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  } catch (const pc::DosError&) {
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<std::string_view> parts =
      splitParts(std::string_view(reinterpret_cast<const char*>(data), size));
  const std::string_view commandTail = parts[0].substr(0, kLongestCommandTail);
  if (commandTail.find('\0') != std::string_view::npos)
    return 0; // a DOS command tail holds no NUL

  sim::SimMachine machine{fuzz::emptiedDrive(), std::string(commandTail)};
  machine.drive.writeFile("GM_DT10.cfg", kChatConfig);
  placeFile(machine, "syspaths.cfg", parts[1]);
  placeFile(machine, "MAIN.CFG", parts[2]);
  placeFile(machine, "channels.cfg", parts[3]);
  const door::HostPaths paths = door::decodeHostPaths(parts[1]);
  placeFile(machine, directoryText(parts[1], paths.controlDirField) + "control.dat", parts[4]);
  placeFile(machine, directoryText(parts[1], paths.dataDirField) + "userfile.dat", parts[5]);

  fuzz::runWholeDoor(machine);
  return 0;
}
