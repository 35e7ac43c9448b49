// Arbitrary arguments for parseCommandLine. The input is the settings file's text, then
// "\n##\n", then the arguments cut at NUL bytes; the first byte of the text says whether the
// default gm_dt10.ini is present (odd) with that text. Any --settings names that file, so
// no other file is ever read. Two things must hold:
// - "--key=value" and "--key value" are the same option;
// - an option is the settings file's line "key value" read after the file: for options
//   whose key and value a line can hold, the command line gives what the text with those
//   lines appended gives.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "app/settings/MachineSettings.h"
#include "support/Fail.h"
#include "support/SameSettings.h"
#include "support/Scratch.h"

namespace {

constexpr std::string_view kPartSeparator = "\n##\n";
const std::string kDefaultFile = "gm_dt10.ini";

struct Outcome {
  lnx::CommandLine line;
  bool failed = false;
};

bool same(const Outcome& a, const Outcome& b) {
  if (a.failed || b.failed)
    return a.failed == b.failed;
  return fuzz::sameSettings(a.line.settings, b.line.settings) &&
         a.line.commandTail == b.line.commandTail && a.line.showHelp == b.line.showHelp;
}

Outcome parse(const std::vector<std::string>& args) {
  Outcome outcome;
  try {
    outcome.line = lnx::parseCommandLine(args);
  } catch (const std::runtime_error&) {
    outcome.failed = true;
  }
  return outcome;
}

struct Option {
  std::string key;
  std::string value;
};

// The options as parseCommandLine takes them apart, with every --settings pointed at our
// own file; `options` gets the others in order, `rest` the arguments after them.
struct Arguments {
  std::vector<std::string> args;
  std::vector<Option> options;
  std::vector<size_t> joined; // the indices of the "--key=value" arguments
  size_t restFrom = 0;
  bool complete = true; // false when the last option lacks its value
  bool settingsGiven = false;
};

Arguments takeApart(std::vector<std::string> args, const std::string& settingsFile) {
  Arguments result;
  size_t i = 0;
  for (; i < args.size(); ++i) {
    std::string& arg = args[i];
    if (arg == "--" || arg.rfind("--", 0) != 0)
      break;
    if (arg == "--help")
      continue;
    const size_t equals = arg.find('=');
    const std::string key = arg.substr(2, equals == std::string::npos ? equals : equals - 2);
    if (equals == std::string::npos && i + 1 >= args.size()) {
      result.complete = false;
      break;
    }
    // "--=x" and "--help=x" would split into "--" or "--help" and a command tail.
    if (equals != std::string::npos && !key.empty() && key != "help")
      result.joined.push_back(i);
    std::string& value = equals == std::string::npos ? args[++i] : arg;
    if (key == "settings") {
      result.settingsGiven = true;
      value = equals == std::string::npos ? settingsFile : "--settings=" + settingsFile;
      continue;
    }
    result.options.push_back({key, equals == std::string::npos ? value : arg.substr(equals + 1)});
  }
  result.restFrom = i;
  result.args = std::move(args);
  return result;
}

// The same options, each as "--key value".
std::vector<std::string> split(const Arguments& taken) {
  std::vector<std::string> args;
  for (size_t i = 0; i < taken.restFrom; ++i) {
    const std::string& arg = taken.args[i];
    if (std::find(taken.joined.begin(), taken.joined.end(), i) == taken.joined.end()) {
      args.push_back(arg);
      continue;
    }
    const size_t equals = arg.find('=');
    args.push_back(arg.substr(0, equals));
    args.push_back(arg.substr(equals + 1));
  }
  args.insert(args.end(), taken.args.begin() + static_cast<std::ptrdiff_t>(taken.restFrom),
              taken.args.end());
  return args;
}

// Whether a settings line "key value" reads back as this key and value.
bool lineCanHold(const Option& option) {
  const auto plain = [](const std::string& text) {
    return text.find_first_of("#\n\r") == std::string::npos;
  };
  const auto trimmed = [](const std::string& text) {
    return text.empty() ||
           (text.find_first_of(" \t") != 0 && text.find_last_of(" \t") != text.size() - 1);
  };
  return !option.key.empty() && option.key.find_first_of(" \t") == std::string::npos &&
         plain(option.key) && plain(option.value) && trimmed(option.value);
}

// A file in the scratch directory that is written only when its text changes (most runs
// keep the text of the run before), or removed.
class ScratchFile {
 public:
  explicit ScratchFile(std::string name) : name_(std::move(name)) {}
  void hold(std::string_view text) {
    if (text_ && *text_ == text)
      return;
    std::ofstream out(name_, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    text_ = std::string(text);
  }
  void remove() {
    if (text_)
      ::unlink(name_.c_str());
    text_.reset();
  }
  const std::string& name() const { return name_; }

 private:
  std::string name_;
  std::optional<std::string> text_;
};

} // namespace

// The default settings file is looked for in the current directory: each run is made in
// the scratch directory, and libFuzzer gets its own directory back for its files.
class InScratchDirectory {
 public:
  InScratchDirectory() {
    static const int home = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    home_ = home;
    if (home_ < 0 || ::chdir(fuzz::scratchDirectory().c_str()) != 0)
      fuzz::fail("cannot enter the scratch directory");
  }
  ~InScratchDirectory() {
    if (::fchdir(home_) != 0)
      fuzz::fail("cannot go back to the fuzzer's directory");
  }
  InScratchDirectory(const InScratchDirectory&) = delete;
  InScratchDirectory& operator=(const InScratchDirectory&) = delete;

 private:
  int home_ = -1;
};

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t cut = input.find(kPartSeparator);
  const std::string text(input.substr(0, cut));
  std::vector<std::string> args;
  if (cut != std::string_view::npos) {
    std::string_view rest = input.substr(cut + kPartSeparator.size());
    for (;;) {
      const size_t nul = rest.find('\0');
      args.emplace_back(rest.substr(0, nul));
      if (nul == std::string_view::npos)
        break;
      rest.remove_prefix(nul + 1);
    }
  }
  const InScratchDirectory inScratch;
  const bool defaultPresent = !text.empty() && (text[0] & 1) != 0;
  static ScratchFile givenFile("given.ini");
  static ScratchFile defaultFile(kDefaultFile);
  givenFile.hold(text);
  if (defaultPresent)
    defaultFile.hold(text);
  else
    defaultFile.remove();

  const Arguments taken = takeApart(std::move(args), givenFile.name());
  const Outcome parsed = parse(taken.args);
  if (!same(parsed, parse(split(taken))))
    fuzz::fail("--key=value and --key value differ");

  if (!taken.complete || parsed.line.showHelp)
    return 0;
  for (const Option& option : taken.options) {
    if (!lineCanHold(option))
      return 0;
  }
  std::string asLines = defaultPresent || taken.settingsGiven ? text : "";
  for (const Option& option : taken.options)
    asLines += "\n" + option.key + " " + option.value + "\n";
  Outcome fromText;
  try {
    lnx::readSettingsText(asLines, "text", fromText.line.settings);
  } catch (const std::runtime_error&) {
    fromText.failed = true;
  }
  if (fromText.failed != parsed.failed ||
      (!parsed.failed && !fuzz::sameSettings(fromText.line.settings, parsed.line.settings)))
    fuzz::fail("an option differs from the same setting in the settings file");
  return 0;
}
