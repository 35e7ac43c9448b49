// Arbitrary bytes as gm_dt10.ini, read by readSettingsText. A bad setting fails naming its
// line; what is read holds only settings the machine can be built from; and each line
// stands on its own: reading the lines one at a time into the same settings gives what
// reading the whole text gives (later lines override earlier ones, nothing else carries).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include "linux/port/LineSetting.h"
#include "app/settings/MachineSettings.h"
#include "support/Fail.h"
#include "support/SameSettings.h"

namespace {

const std::string kOrigin = "gm_dt10.ini";

void checkBuildable(const lnx::MachineSettings& settings) {
  for (const auto& [letter, directory] : settings.drives) {
    if (letter < 'A' || letter > 'Z')
      fuzz::fail("a drive letter outside A..Z");
    if (directory.empty())
      fuzz::fail("a drive without a directory");
  }
  for (const auto& [port, setting] : settings.comPorts) {
    if (port < 1 || port > 64)
      fuzz::fail("a COM port outside 1..64");
    if (setting.irq > 15 || setting.baseAddress > 0xFFF8)
      fuzz::fail("a COM port's irq or base out of range");
    try {
      lnx::parseLineSetting(setting.line);
    } catch (const std::runtime_error&) {
      fuzz::fail("a COM port kept a line that does not parse");
    }
  }
}

// The settings, or the failure's message.
struct Outcome {
  lnx::MachineSettings settings;
  std::optional<std::string> error;
};

Outcome readWhole(const std::string& text) {
  Outcome outcome;
  try {
    lnx::readSettingsText(text, kOrigin, outcome.settings);
  } catch (const std::runtime_error& error) {
    outcome.error = error.what();
  }
  return outcome;
}

// Line by line, each read as a text of its own whose origin carries the line's number, so
// that a failure reads the same as the whole text's.
Outcome readLineByLine(const std::string& text) {
  Outcome outcome;
  size_t from = 0;
  for (int number = 1; from < text.size(); ++number) {
    size_t end = text.find('\n', from);
    std::string line = text.substr(from, end == std::string::npos ? end : end - from);
    from = end == std::string::npos ? text.size() : end + 1;
    try {
      lnx::readSettingsText(line, "x", outcome.settings);
    } catch (const std::runtime_error& error) {
      std::string message = error.what();
      const std::string ownOrigin = "x line 1: ";
      if (message.rfind(ownOrigin, 0) != 0)
        fuzz::fail("a failure that does not name its line");
      outcome.error =
          kOrigin + " line " + std::to_string(number) + ": " + message.substr(ownOrigin.size());
      return outcome;
    }
  }
  return outcome;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const Outcome whole = readWhole(text);
  if (whole.error) {
    if (whole.error->rfind(kOrigin + " line ", 0) != 0)
      fuzz::fail("a failure that does not start with the file and its line");
  } else {
    checkBuildable(whole.settings);
  }
  const Outcome lines = readLineByLine(text);
  if (whole.error != lines.error)
    fuzz::fail("the whole text and its lines one by one fail differently");
  if (!whole.error && !fuzz::sameSettings(whole.settings, lines.settings))
    fuzz::fail("the whole text and its lines one by one give different settings");
  return 0;
}
