/*
 * Builds the machine settings from a settings file and the command line. Both sources are cut into
 * key and value pairs that go through applySetting, which stores the value itself or hands it to
 * the setters for the sysop and the drop file. The command line is scanned first but its options
 * are held back until the file has been read, so that they override it. A bad value throws
 * std::runtime_error with its origin in front, either a file name and line number or the option's
 * name.
 */
#include "app/settings/MachineSettings.h"

#include <cctype>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "linux/port/LineSetting.h"
#include "pc/ComPorts.h"

namespace lnx {

namespace {

constexpr const char* kDefaultSettingsFile = "gm_dt10.ini";

// Cutting the carriage return as well lets a settings file with CR LF line ends read like one with
// LF. Text of blanks alone gives an empty string.
std::string trim(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos)
    return {};
  const auto last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

[[noreturn]] void fail(const std::string& origin, const std::string& message) {
  throw std::runtime_error(origin + ": " + message);
}

long parseNumber(const std::string& text, const std::string& origin) {
  size_t used = 0;
  long value = 0;
  try {
    // Base 0 lets the prefix choose the base: "0x3F8" is 1016, "16" is 16, and a leading zero
    // means octal, so "010" is 8.
    value = std::stol(text, &used, 0);
  } catch (const std::exception&) {
    fail(origin, "not a number: \"" + text + "\"");
  }
  // std::stol stops at the first character it cannot use, so "4x" would pass as 4 without this
  // test.
  if (used != text.size())
    fail(origin, "not a number: \"" + text + "\"");
  return value;
}

pc::Int14Driver parseDriver(const std::string& value, const std::string& origin) {
  if (value == "fossil")
    return pc::Int14Driver::Fossil;
  if (value == "extended")
    return pc::Int14Driver::Extended;
  if (value == "none")
    return pc::Int14Driver::None;
  fail(origin, "the driver is fossil, extended or none, not \"" + value + "\"");
}

void setDrive(const std::string& value, const std::string& origin, MachineSettings& settings) {
  const auto equals = value.find('=');
  // The equals sign must be the second character, which also refuses an empty value before
  // value[0] is looked at. "C=" fails on its length because it names no directory.
  if (equals != 1 || !std::isalpha(static_cast<unsigned char>(value[0])) || value.size() < 3) {
    fail(origin, "expected a drive as X=DIRECTORY, not \"" + value + "\"");
  }
  // The letter is stored in upper case, so c=/a and C=/b set the same drive and the later one
  // wins.
  settings.drives[static_cast<char>(std::toupper(static_cast<unsigned char>(value[0])))] =
      value.substr(2);
}

// Splits at the first equals sign into a port number and a list of words. In "1=fd:3,bps=9600
// irq=5" the port is 1, the line is "fd:3,bps=9600" and the IRQ is 5. The words may stand in any
// order, and the one without a base= or irq= prefix is the line.
void setComPort(const std::string& value, const std::string& origin, MachineSettings& settings) {
  const auto equals = value.find('=');
  if (equals == std::string::npos || equals == 0) {
    fail(origin, "expected a port as N=LINE, not \"" + value + "\"");
  }
  // Trimmed because parseNumber refuses blanks after the digits, as in "1 =stdio".
  const long port = parseNumber(trim(value.substr(0, equals)), origin);
  if (port < 1 || port > pc::kLastComPort)
    fail(origin, "COM port numbers run from 1 to " + std::to_string(pc::kLastComPort));
  std::istringstream words(value.substr(equals + 1));
  ComPortSetting setting;
  // The standard values go in first, so that base= and irq= words can replace either one and leave
  // the other.
  if (const auto standard = pc::standardComPort(static_cast<int>(port))) {
    setting.baseAddress = standard->baseAddress;
    setting.irq = standard->irq;
  }
  std::string word;
  while (words >> word) {
    if (word.rfind("base=", 0) == 0) {
      const long base = parseNumber(word.substr(5), origin);
      // Tested before the cast to 16 bits, which would turn 0x103F8 into 0x03F8. The highest base
      // allowed, 0xFFF8, leaves eight addresses up to 0xFFFF.
      if (base < 0 || base > 0xFFF8)
        fail(origin, "base address out of range");
      setting.baseAddress = static_cast<uint16_t>(base);
    } else if (word.rfind("irq=", 0) == 0) {
      const long irq = parseNumber(word.substr(4), origin);
      // The range must be tested on the long, since the cast to eight bits would turn 260 into 4.
      if (irq < 0 || irq > 15)
        fail(origin, "irq out of range");
      setting.irq = static_cast<uint8_t>(irq);
    } else if (setting.line.empty()) {
      setting.line = word;
    } else {
      // Words are split at blanks, so a line with a blank inside it ends up here with its second
      // part.
      fail(origin, "unexpected \"" + word + "\"");
    }
  }
  if (setting.line.empty())
    fail(origin, "COM" + std::to_string(port) + " has no line");
  // A base address of 0 counts as none, so an explicit base=0 is refused too, even on COM1.
  // Extended ports pass without a base.
  if (!pc::isExtendedPort(static_cast<int>(port)) && setting.baseAddress == 0) {
    fail(origin, "COM" + std::to_string(port) + " needs base= and irq= (only COM1 to COM4 " +
                     "have standard ones): give them as channels.cfg does, --com " +
                     std::to_string(port) + "=LINE base=0x3E8 irq=5");
  }
  // Checked now, not when the line opens: a later port's typo must not surface only
  // after an earlier port has answered its caller.
  try {
    setting.lineSetting = parseLineSetting(setting.line);
  } catch (const std::runtime_error& error) {
    // Thrown again through fail so that the message names the file line or option, which
    // parseLineSetting is not told.
    fail(origin, error.what());
  }
  // Stored only after every check has passed. The entry is replaced whole, not merged: a --com
  // option for a port drops the base and IRQ that the file gave it, and starts again from the
  // standard ones.
  settings.comPorts[static_cast<int>(port)] = setting;
}

void setConsole(const std::string& value, const std::string& origin, MachineSettings& settings) {
  constexpr std::string_view kUnix = "unix:";
  settings.consoleNamed = true;
  // The size test makes a bare "unix:" fall through to the error below instead of storing an empty
  // path.
  if (value.rfind(kUnix, 0) == 0 && value.size() > kUnix.size()) {
    settings.consoleOnTerminal = false;
    settings.sysop.consoleSocket = value.substr(kUnix.size());
    return;
  }
  if (value != "tty" && value != "none")
    fail(origin, "console is tty, none or unix:PATH");
  settings.consoleOnTerminal = value == "tty";
  // Clears a socket path set earlier, so that --console tty overrides a "console unix:PATH" line
  // in the file.
  settings.sysop.consoleSocket.clear();
}

// Settings of this file are tried first, then those of the sysop and of the drop file. The two
// helpers return false for a key they do not know and throw on a bad value, so the unknown setting
// error is reached only when neither knows the key.
void applySetting(const std::string& key, const std::string& value, const std::string& origin,
                  MachineSettings& settings) {
  if (key == "drive") {
    setDrive(value, origin, settings);
  } else if (key == "com") {
    setComPort(value, origin, settings);
  } else if (key == "console") {
    setConsole(value, origin, settings);
  } else if (key == "dropfile") {
    if (value.empty())
      fail(origin, "dropfile needs a path");
    settings.dropFile = value;
  } else if (key == "driver") {
    settings.driver = parseDriver(value, origin);
  } else if (!applySysopSetting(key, value, origin, settings.sysop) &&
             !applyDropFileSetting(key, value, origin, settings.dropFileReading)) {
    fail(origin, "unknown setting \"" + key + "\"");
  }
}

// Reads the whole file unchanged. An empty file gives an empty text, which sets nothing.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in)
    throw std::runtime_error("cannot read the settings file " + path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

} // namespace

// Applies the lines in order, so settings made before a bad line stay in place when it throws.
// "com 1=stdio # caller" gives the key "com" and the value "1=stdio".
void readSettingsText(const std::string& text, const std::string& origin,
                      MachineSettings& settings) {
  std::istringstream lines(text);
  std::string line;
  // The number also counts blank and comment lines, so that an error names the line an editor
  // shows.
  for (int number = 1; std::getline(lines, line); ++number) {
    // The first # ends the line wherever it stands, even inside a value, so a path holding one can
    // be given only as an option.
    const auto comment = line.find('#');
    if (comment != std::string::npos)
      line.erase(comment);
    line = trim(line);
    if (line.empty())
      continue;
    const auto space = line.find_first_of(" \t");
    const std::string key = line.substr(0, space);
    // The test is needed because substr throws when it starts at npos. A key alone gets an empty
    // value, and its setter decides whether that is allowed.
    const std::string value = space == std::string::npos ? "" : trim(line.substr(space));
    applySetting(key, value, origin + " line " + std::to_string(number), settings);
  }
}

// Works in three steps: collect the options, join what is left into the command tail, then apply
// the file and the options. Nothing reaches the settings before the scan has ended, so --settings
// may stand anywhere among the options.
CommandLine parseCommandLine(const std::vector<std::string>& args) {
  CommandLine result;
  std::vector<std::pair<std::string, std::string>> options;
  std::string settingsFile;
  size_t i = 0;
  for (; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--") {
      // Steps over the "--" itself, which is not part of the tail. An argument such as "-1" ends
      // the scan below without this step and so becomes the tail's first word.
      ++i;
      break;
    }
    if (arg.rfind("--", 0) != 0)
      break;
    if (arg == "--help") {
      // Only noted here. The scan goes on and the settings are still applied, so a bad one throws
      // even when help was asked for.
      result.showHelp = true;
      continue;
    }
    if (arg == "--version") {
      result.showVersion = true;
      continue;
    }
    const auto equals = arg.find('=');
    // The length leaves out the two dashes: in "--node=3" the equals sign is at 6, so four
    // characters from 2 give "node". Only the first equals sign splits, so "--com=1=stdio" keeps
    // "1=stdio" as its value.
    std::string key = arg.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
    std::string value;
    if (equals != std::string::npos) {
      value = arg.substr(equals + 1);
    } else if (i + 1 < args.size()) {
      // The next argument is taken whatever it looks like, even if it begins with "--". The
      // increment keeps the loop from reading it again as an option.
      value = args[++i];
    } else {
      throw std::runtime_error("option " + arg + " needs a value");
    }
    if (key == "settings") {
      // Kept out of the list because applySetting does not know this key. When it is given twice,
      // the last file is the one read.
      settingsFile = value;
    } else {
      options.emplace_back(key, value);
    }
  }
  for (; i < args.size(); ++i) {
    // Puts one blank between arguments and none before the first: "1" and "2" become "1 2".
    if (!result.commandTail.empty())
      result.commandTail += ' ';
    result.commandTail += args[i];
  }
  // A file named with --settings must be readable, or readFile throws. The default file is read
  // only if it opens, so its absence is no error.
  if (!settingsFile.empty()) {
    readSettingsText(readFile(settingsFile), settingsFile, result.settings);
  } else if (std::ifstream(kDefaultSettingsFile).good()) {
    readSettingsText(readFile(kDefaultSettingsFile), kDefaultSettingsFile, result.settings);
  }
  // Applied in the order given, so the later of two options for the same field wins.
  for (const auto& [key, value] : options) {
    applySetting(key, value, "option --" + key, result.settings);
  }
  return result;
}

// Returns the text and leaves printing to the caller. The defaults in it are written out by hand,
// so a change to kDefaultSettingsFile or to the default wait must be repeated here.
std::string usageText() {
  return "usage: gm_dt10 [options] [--] [channel]\n"
         "Runs the DuPlExTaLk chat door on a BBS channel (0 = the local console).\n"
         "Run it in the BBS's main directory.\n\n"
         "options:\n"
         "  --com N=LINE [base=B irq=I]  attach COM port N to a line:\n"
         "      telnet-listen:HOST:PORT  tcp-listen:HOST:PORT  tcp-connect:HOST:PORT\n"
         "      fd:N  stdio  serial:DEVICE[@BPS]  pty  dropfile (the drop file's line)\n"
         "      followed by settings: ,bps=N (line speed), ,cp437 (the default),\n"
         "      ,utf8 (the caller's terminal speaks UTF-8), ,auto (ask the terminal),\n"
         "      ,telnet (negotiate telnet), ,passive (take the peer's telnet out and\n"
         "      send none: the default of fd, stdio and dropfile), ,raw (no telnet),\n"
         "      ,rawkeys (the caller's bytes as they come; by default DEL, CR LF and\n"
         "      key sequences are cleaned)\n"
         "  --drive X=DIR                the host directory that is the root of drive X:\n"
         "                               (default: C: is the current directory)\n"
         "  --console tty|none|unix:PATH the sysop's keyboard and screen on this terminal,\n"
         "                               none (the door ends when the caller hangs up), or\n"
         "                               served on a Unix socket at PATH (%n: the channel)\n"
         "                               for gm_dt10 attach PATH; default none with a stdio\n"
         "                               line, else tty\n"
         "  --sysop-wait MINUTES         end the chat when no sysop attached in time (default\n"
         "                               5; 90s for seconds; 0: wait for ever)\n"
         "  --page-command PROGRAM       run PROGRAM CHANNEL CALLER when no sysop is attached\n"
         "  --transcript DIR             write a transcript of the chat in DIR\n"
         "  --log FILE                   the door's own log (default gm_dt10.log)\n"
         "  --driver fossil|extended|none  the INT 14h driver loaded (default: extended\n"
         "                               when a port above 8 is set, else fossil)\n"
         "  --dropfile PATH              run on the call a BBS's drop file describes:\n"
         "                               DOOR32.SYS, DOOR.SYS or DORINFOn.DEF; the caller\n"
         "                               is on --com when given, else on the socket the\n"
         "                               file names, else on stdio when stdin is a socket,\n"
         "                               a pipe or a terminal (unless --console tty)\n"
         "  --dropfile-name shown|alias|real  the caller's name: the one the BBS shows\n"
         "                               (default: DOOR32.SYS line 7, DOOR.SYS line 10), the\n"
         "                               alias (DOOR.SYS line 36 unless cut short) or the\n"
         "                               real name (DOOR32.SYS line 6)\n"
         "  --name-case as-written|proper  a name in capitals as written (default) or\n"
         "                               proper-cased\n"
         "  --dropfile-time minutes|seconds  what DOOR32.SYS line 9 counts (default\n"
         "                               minutes; WWIV writes seconds)\n"
         "  --node N                     the call's node, whatever the drop file says\n"
         "                               (DORINFO1.DEF is written for every node)\n"
         "  --settings FILE              read settings from FILE (default gm_dt10.ini)\n"
         "  --help                       show this text\n"
         "  --version                    show the door's version\n\n"
         "Each option but --settings, --help and --version is also a line of the\n"
         "settings file, without the dashes: com 1=telnet-listen:127.0.0.1:2323,\n"
         "drive C=/srv/bbs, console none, driver fossil ('#' starts a comment).\n"
         "Options override the file.\n\n"
         "files (in the current directory): GM_DT10.cfg (the door's colors), the host's\n"
         "syspaths.cfg, MAIN.CFG, channels.cfg, control.dat, userfile.dat; written:\n"
         "GM_DT10.TMP (the chat's minutes), GM_DT10.err (also GM_DT10.ERR: error reports),\n"
         "bbs.log. See man gm_dt10.\n\n"
         "exit status: 0 whenever the door ran (also after an error it reported),\n"
         "1 when a line or the terminal could not be set up, 2 for a bad option or setting.\n\n"
         "usage: gm_dt10 attach PATH|DIR\n"
         "Attaches this terminal to the console a door serves on PATH: its screen, and the\n"
         "keyboard (ESC ends the chat). Ctrl-] detaches and leaves the chat running; one\n"
         "sysop is attached at a time, a second one is told the console is in use. With a\n"
         "directory, lists the nodes whose doors serve their consoles there, kept up to\n"
         "date; a node's number and Enter attach to it, and its end comes back to the\n"
         "list; q or ESC leaves.\n\n"
         "usage: gm_dt10 desk [--port N] [--listen ADDRESS] [--cert FILE --key FILE] [DIR]\n"
         "Serves the sysop's desk, a web page of every node in DIR (default /run/gm_dt10)\n"
         "and the chat of any of them, on http://127.0.0.1:8024/ behind a token made at\n"
         "each start (in DIR/desk.token, printed only to a terminal). An address beyond\n"
         "loopback needs --cert and --key.\n";
}

} // namespace lnx
