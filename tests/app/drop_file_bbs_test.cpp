// The drop files today's Linux BBSes write for one sample call (alias "Night Owl Rider",
// real name "Pat Doe", 45 minutes, nodes 3 and 12), with each BBS's line ends, read as
// the door reads them with the settings a sysop may give; the DORINFO names each BBS uses;
// the door libraries' tolerance; the settings themselves.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/dropfile/DropFile.h"
#include "app/settings/MachineSettings.h"
#include "support/DropFileText.h"
#include "support/ScratchDir.h"

namespace {

namespace fs = std::filesystem;
using lnx::DropFileCall;
using lnx::DropFileName;
using lnx::DropFileSettings;

// Puts the line end after each entry, the last one too, so n entries give n finished lines. An
// empty entry becomes a bare line end and still counts as a line, which keeps the line numbers
// after it right.
std::string lines(const std::vector<std::string>& text, const char* end) {
  std::string bytes;
  for (const std::string& line : text)
    bytes += line + end;
  return bytes;
}

// The table names one of these for each file, so that both kinds of line end go through the
// reader; a carriage return left on a field would show up as a wrong name or number.
constexpr const char* kLf = "\n";
constexpr const char* kCrLf = "\r\n";

// DOOR32.SYS: comm type, handle, real name, alias, time left, node.
std::string door32(const char* type, const char* handle, const char* realName, const char* alias,
                   const char* timeLeft, const char* node, const char* end) {
  return lines(
      {type, handle, "38400", "A Linux BBS", "1", realName, alias, "50", timeLeft, "1", node}, end);
}

// DOOR.SYS of 52 lines: the first line, node, name (10), minutes (19), graphics (20), alias
// (36); GAP: only 31 lines, then 21 empty.
std::string doorSys(const char* first, const char* node, const char* name, const char* minutes,
                    const char* graphics, const char* alias, const char* end, bool gap = false) {
  // Line n of the file is text[n - 1]. Every line starts as "0", and just the lines that matter to
  // the tests are set below.
  std::vector<std::string> text(52, "0");
  text[0] = first;
  text[1] = "38400";
  text[3] = node;
  text[9] = name;
  text[17] = std::to_string(std::stol(minutes) * 60);
  text[18] = minutes;
  text[19] = graphics;
  text[20] = "24";
  text[34] = "Quinn Sysop";
  text[35] = alias;
  if (gap)
    std::fill(text.begin() + 31, text.end(), "");
  // Blanked entries still get their line end, so a GAP file also has 52 lines.
  return lines(text, end);
}

std::string dorInfo(const char* first, const char* last, const char* end) {
  return lines({"A LINUX BBS", "QUINN", "SYSOP", "COM1", "38400 BAUD,N,8,1", "0", first, last,
                "SPRINGFIELD", "1", "50", "45", "-1"},
               end);
}

class DropFileOfEachBbs : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = testfiles::makeScratchDir("dropbbs");
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test writes to a path
    // without its directory.
    ASSERT_FALSE(dir.empty());
  }
  void TearDown() override { testfiles::removeScratchDir(dir); }
  // Goes through the real file system and hands readDropFile just a path and the settings. A
  // DropFileError passes through to the caller, which has to catch it if later rows are still to
  // run.
  DropFileCall read(const std::string& name, const std::string& text,
                    const DropFileSettings& reading) {
    const fs::path path = dir / name;
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is read. Several rows write the same name into one directory, so each write
    // must replace the whole of the last.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    return lnx::readDropFile(path.string(), reading);
  }
  fs::path dir;
};

const DropFileSettings kAsWritten{};
const DropFileSettings kAlias{.name = DropFileName::Alias};
const DropFileSettings kReal{.name = DropFileName::Real};
const DropFileSettings kProper{.properCase = true};
const DropFileSettings kAliasProper{.name = DropFileName::Alias, .properCase = true};
// Divides the time by 60 and drops the rest: 2700 gives 45 minutes, and so does 2730, which is 45
// and a half.
const DropFileSettings kSeconds{.timeInSeconds = true};
const DropFileSettings kSecondsProper{.properCase = true, .timeInSeconds = true};
// The setting wins over the file's name: dorinfo1.def alone would mean node 1, but the row that
// uses this expects 5.
const DropFileSettings kNode5{.node = 5};

// Each row pairs one BBS's file and a sysop's settings with the whole call expected from them.
// Rows that share a text but differ in settings show what the setting alone changes, such as the
// alias or the real name from the same DOOR32.SYS.
TEST_F(DropFileOfEachBbs, TheCallAsEachBbsMeansIt) {
  const struct {
    const char* name;
    const char* file;
    // Held as a std::string because the builders above make the text at run time; the other texts
    // of a row are literals.
    std::string text;
    DropFileSettings reading;
    const char* userName;
    int32_t minutesLeft;
    int32_t node;
    // Comm type 0 makes a call local even when the file also gives a handle, as in the rows with
    // type 0 and handle 5. The DOOR.SYS and DORINFO rows name COM1 and are not local.
    bool local;
    // Empty means that the file says nothing about it, as with the DOOR.SYS and DORINFO rows here.
    // That differs from type 0 and from handle -1, which are values a DOOR32.SYS really wrote.
    std::optional<int> commType;
    std::optional<int> commHandle;
    // True just for the row where 2700 seconds are read as 2700 minutes. The 546 minutes of
    // another row are large too but must give no notice, and neither may 2700 once the seconds
    // setting is on.
    bool notice;
  } rows[] = {
      {"Synchronet DOOR32.SYS, socket", "DOOR32.SYS",
       door32("2", "7", "Pat Doe", "Night Owl Rider", "45", "3", kLf), kAsWritten,
       "Night Owl Rider", 45, 3, false, 2, 7, false},
      {"Synchronet DOOR32.SYS, stdio", "DOOR32.SYS",
       door32("0", "-1", "Pat Doe", "Night Owl Rider", "45", "12", kLf), kAsWritten,
       "Night Owl Rider", 45, 12, true, 0, -1, false},
      {"Synchronet DOOR32.SYS, the real name chosen", "door32.sys",
       door32("2", "7", "Pat Doe", "Night Owl Rider", "45", "3", kLf), kReal, "Pat Doe", 45, 3,
       false, 2, 7, false},
      {"Synchronet DOOR.SYS: line 10, not the chat handle", "DOOR.SYS",
       doorSys("COM1:", "3", "Night Owl Rider", "45", "GR", "Night Ow", kLf), kAsWritten,
       "Night Owl Rider", 45, 3, false, std::nullopt, std::nullopt, false},
      {"Synchronet DOOR.SYS: a cut handle loses even to the alias setting", "DOOR.SYS",
       doorSys("COM1:", "12", "Night Owl Rider", "45", "GR", "Night Ow", kLf), kAlias,
       "Night Owl Rider", 45, 12, false, std::nullopt, std::nullopt, false},
      {"Synchronet DOOR.SYS GAP", "DOOR.SYS",
       doorSys("COM1:", "3", "Night Owl Rider", "45", "GR", "Night Ow", kLf, true), kAlias,
       "Night Owl Rider", 45, 3, false, std::nullopt, std::nullopt, false},
      {"Synchronet DORINFO, node 12, as written", "DORINFOC.DEF",
       dorInfo("NIGHT", "OWL RIDER", kLf), kAsWritten, "NIGHT OWL RIDER", 45, 12, false,
       std::nullopt, std::nullopt, false},
      {"Synchronet DORINFO, node 16, proper case", "DORINFO10.DEF",
       dorInfo("NIGHT", "OWL RIDER", kLf), kProper, "Night Owl Rider", 45, 16, false, std::nullopt,
       std::nullopt, false},
      {"WWIV door32.sys: seconds taken for minutes, told", "door32.sys",
       door32("0", "5", "PAT DOE", "NIGHT OWL RIDER", "2700", "3", kLf), kAsWritten,
       "NIGHT OWL RIDER", 2700, 3, true, 0, 5, true},
      {"WWIV door32.sys with dropfile-time seconds", "door32.sys",
       door32("0", "5", "PAT DOE", "NIGHT OWL RIDER", "2700", "3", kLf), kSecondsProper,
       "Night Owl Rider", 45, 3, true, 0, 5, false},
      {"WWIV door32.sys, seconds, as written", "door32.sys",
       door32("0", "5", "PAT DOE", "NIGHT OWL RIDER", "2730", "12", kLf), kSeconds,
       "NIGHT OWL RIDER", 45, 12, true, 0, 5, false},
      {"WWIV door.sys: line 10 is the real name", "door.sys",
       doorSys("COM1:", "3", "Pat Doe", "45", "GR", "NIGHT OWL RIDER", kLf), kAsWritten, "Pat Doe",
       45, 3, false, std::nullopt, std::nullopt, false},
      {"WWIV door.sys with the alias setting, proper case", "door.sys",
       doorSys("COM1:", "3", "Pat Doe", "45", "GR", "NIGHT OWL RIDER", kLf), kAliasProper,
       "Night Owl Rider", 45, 3, false, std::nullopt, std::nullopt, false},
      {"WWIV dorinfo1.def, the node from --node", "dorinfo1.def",
       dorInfo("NIGHT", "OWL RIDER", kCrLf), kNode5, "NIGHT OWL RIDER", 45, 5, false, std::nullopt,
       std::nullopt, false},
      {"ENiGMA DOOR32.SYS, socket mode", "DOOR32.SYS",
       door32("2", "-1", "Pat Doe", "Night Owl Rider", "546", "12", kCrLf), kAsWritten,
       "Night Owl Rider", 546, 12, false, 2, -1, false},
      {"ENiGMA DOOR.SYS", "DOOR.SYS", doorSys("COM1:", "3", "Night", "256", "GR", "Night", kCrLf),
       kAlias, "Night", 256, 3, false, std::nullopt, std::nullopt, false},
      {"ENiGMA DORINFO, node 12", "DORINFOb.DEF", dorInfo("Night", "Owl Rider", kCrLf), kAsWritten,
       "Night Owl Rider", 45, 12, false, std::nullopt, std::nullopt, false},
      {"Mystic DOOR32.SYS, stdout as the socket", "DOOR32.SYS",
       door32("2", "1", "Pat Doe", "Night Owl Rider", "45", "3", kCrLf), kAsWritten,
       "Night Owl Rider", 45, 3, false, 2, 1, false},
      {"Mystic DORINFO1.DEF", "DORINFO1.DEF", dorInfo("Night", "Owl Rider", kCrLf), kAsWritten,
       "Night Owl Rider", 45, 1, false, std::nullopt, std::nullopt, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // An exception leaving the loop would end the test at this row. Caught here, it becomes a
    // failure with the row's name, and the remaining rows still run.
    try {
      const DropFileCall call = read(row.file, row.text, row.reading);
      EXPECT_EQ(call.userName, row.userName);
      EXPECT_EQ(call.minutesLeft, row.minutesLeft);
      EXPECT_EQ(call.node, row.node);
      EXPECT_EQ(call.local, row.local);
      EXPECT_EQ(call.commType, row.commType);
      EXPECT_EQ(call.commHandle, row.commHandle);
      EXPECT_TRUE(call.ansi);
      if (row.notice) {
        // The number returned is kept as read, so the notice has to lead the sysop to the cure: it
        // must name both the line and the setting. The full text goes into the failure message.
        EXPECT_NE(call.notice.find("line 9"), std::string::npos) << call.notice;
        EXPECT_NE(call.notice.find("dropfile-time seconds"), std::string::npos) << call.notice;
      } else {
        // Compared with the empty text, so that an unexpected notice of any kind fails the row.
        EXPECT_EQ(call.notice, "");
      }
    } catch (const lnx::DropFileError& error) {
      ADD_FAILURE() << error.what();
    }
  }
}

// The setting changes a name written wholly in capitals and leaves one with small letters as it
// is. Caller and sysop are judged apart, so one can change while the other stays.
TEST_F(DropFileOfEachBbs, ProperCaseIsForNamesInCapitalsAlone) {
  const DropFileCall upper =
      read("DORINFOC.DEF", dorInfo("O'BRIEN", "MCDONALD-SMITH", kLf), kProper);
  // A capital follows the apostrophe and the hyphen as well as a space. MCDONALD becomes Mcdonald,
  // because nothing in a name all in capitals tells where an inner capital belongs.
  EXPECT_EQ(upper.userName, "O'Brien Mcdonald-Smith");
  EXPECT_EQ(upper.sysopName, "Quinn Sysop");
  const DropFileCall mixed = read("DORINFOC.DEF", dorInfo("Pat", "McDONALD", kLf), kProper);
  EXPECT_EQ(mixed.userName, "Pat McDONALD");
  // The sysop's lines are QUINN and SYSOP in this file too, so they are still changed although the
  // caller's mixed name was left alone.
  EXPECT_EQ(mixed.sysopName, "Quinn Sysop");
}

// No sign means node 1, a digit means itself and 0 means 10. A single capital counts from A as 10
// to Z as 35, a single small letter from a as 11 to z as 36, so C and b are both node 12. Two
// characters are read as hexadecimal: 10 is 16, 1f is 31 and FA is 250.
TEST(DropFileNames, TheNodeEachBbsPutsInADorInfoName) {
  const struct {
    const char* file;
    // Empty where the name gives no node: G1 is not hexadecimal, 1234 and the dash are not taken,
    // and neither a .TXT ending nor DOOR.SYS is a DORINFO name.
    std::optional<int32_t> node;
  } rows[] = {
      {"DORINFO.DEF", 1},     {"DORINFO1.DEF", 1},   {"dorinfo9.def", 9},   {"DORINFO0.DEF", 10},
      {"DORINFOA.DEF", 10},   {"DORINFOC.DEF", 12},  {"DORINFOF.DEF", 15},  {"DORINFO10.DEF", 16},
      {"DORINFOFA.DEF", 250}, {"dorinfo1f.def", 31}, {"DORINFOa.DEF", 11},  {"DORINFOb.DEF", 12},
      {"DORINFOz.DEF", 36},   {"DORINFOZ.DEF", 35},  {"DORINFOG1.DEF", {}}, {"DORINFO1234.DEF", {}},
      {"DORINFO-.DEF", {}},   {"DORINFO1.TXT", {}},  {"DOOR.SYS", {}},
  };
  for (const auto& row : rows)
    EXPECT_EQ(lnx::dorInfoNodeOf(row.file), row.node) << row.file;
}

// What the door libraries make of loose fields, and what still cannot be used.
TEST(DropFileTolerance, LooseFieldsAsDoorLibrariesReadThem) {
  using dropfiletext::door32SysText;
  using dropfiletext::doorSysText;
  // Each text changes one field of a sample file, so the other columns show that sample's own
  // values: 45 minutes, ANSI, type 2 and handle 5 for DOOR32.SYS; 33 minutes, no ANSI and no type
  // for DOOR.SYS.
  const struct {
    const char* name;
    std::string text;
    bool door32;
    // A number at the front of the field is enough: "45.0" gives 45, "+5" gives 5 and "33 min"
    // gives 33. A blank field gives 0 and is no error.
    int32_t minutesLeft;
    bool ansi;
    bool local;
    std::optional<int> commType;
    std::optional<int> commHandle;
  } rows[] = {
      {"blank minutes are 0", door32SysText({.minutesLeft = ""}), true, 0, true, false, 2, 5},
      {"45.0", door32SysText({.minutesLeft = "45.0"}), true, 45, true, false, 2, 5},
      {"+5", door32SysText({.minutesLeft = "+5"}), true, 5, true, false, 2, 5},
      {"-1 handle", door32SysText({.handle = "-1"}), true, 45, true, false, 2, -1},
      {"emulation 5 is ANSI", door32SysText({.emulation = "5"}), true, 45, true, false, 2, 5},
      {"emulation 0 is plain", door32SysText({.emulation = "0"}), true, 45, false, false, 2, 5},
      {"GR", doorSysText({.graphics = "GR"}), false, 33, true, false, {}, {}},
      {"gr", doorSysText({.graphics = "gr"}), false, 33, true, false, {}, {}},
      {"G", doorSysText({.graphics = "G"}), false, 33, true, false, {}, {}},
      {"Graphics", doorSysText({.graphics = "Graphics"}), false, 33, true, false, {}, {}},
      {"RIP", doorSysText({.graphics = "RIP"}), false, 33, true, false, {}, {}},
      {"NG", doorSysText({.graphics = "NG"}), false, 33, false, false, {}, {}},
      {"7E", doorSysText({.graphics = "7E"}), false, 33, false, false, {}, {}},
      {"blank graphics", doorSysText({.graphics = ""}), false, 33, false, false, {}, {}},
      {"minutes 33 minutes",
       doorSysText({.minutesLeft = "33 min"}),
       false,
       33,
       false,
       false,
       {},
       {}},
      {"COM0:STDIO", doorSysText({.comPort = "COM0:STDIO"}), false, 33, false, true, 0, -1},
      {"COM0:SOCKET7", doorSysText({.comPort = "COM0:SOCKET7"}), false, 33, false, false, 2, 7},
      {"com0:socket12", doorSysText({.comPort = "com0:socket12"}), false, 33, false, false, 2, 12},
      {"COM0:", doorSysText({.comPort = "COM0:"}), false, 33, false, true, {}, {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    try {
      // The readers take the text itself, so no file is written, and the row must say which of the
      // two formats it holds.
      const DropFileCall call =
          row.door32 ? lnx::readDoor32Sys(row.text) : lnx::readDoorSys(row.text);
      EXPECT_EQ(call.minutesLeft, row.minutesLeft);
      EXPECT_EQ(call.ansi, row.ansi);
      EXPECT_EQ(call.local, row.local);
      EXPECT_EQ(call.commType, row.commType);
      EXPECT_EQ(call.commHandle, row.commHandle);
    } catch (const lnx::DropFileError& error) {
      ADD_FAILURE() << error.what();
    }
  }
}

TEST(DropFileTolerance, AFileTheDoorCannotUseStillNamesTheLine) {
  using dropfiletext::crlfLines;
  using dropfiletext::doorSysText;
  const struct {
    const char* name;
    std::string text;
    const char* names;
  } rows[] = {
      {"a socket with no number", doorSysText({.comPort = "COM0:SOCKET"}), "line 1"},
      {"a socket named by a word", doorSysText({.comPort = "COM0:SOCKETx"}), "line 1"},
      {"no node at all", doorSysText({.node = "none"}), "line 4"},
      {"a minutes count too large", doorSysText({.minutesLeft = "99999999999999999999"}),
       "line 19"},
      {"no name", doorSysText({.callerName = ""}), "line 10"},
      {"cut before the minutes", doorSysText({.lineCount = 12}), "line 19"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    try {
      // The result is dropped on purpose; the next line is reached only if nothing was thrown.
      lnx::readDoorSys(row.text);
      ADD_FAILURE() << "accepted";
    } catch (const lnx::DropFileError& error) {
      EXPECT_NE(std::string(error.what()).find(row.names), std::string::npos) << error.what();
    }
  }
}

TEST(DropFileSettingsText, SettingsAndOptions) {
  // /dev/null reads as an empty settings file, so the values checked come from the options alone.
  // Both ways of writing an option are used, with a space and with an equals sign.
  const lnx::CommandLine options =
      lnx::parseCommandLine({"--settings", "/dev/null", "--dropfile-name", "alias",
                             "--name-case=proper", "--dropfile-time", "seconds", "--node", "12"});
  // A reference into options, which therefore has to stay alive for the checks below.
  const DropFileSettings& reading = options.settings.dropFileReading;
  EXPECT_EQ(reading.name, DropFileName::Alias);
  EXPECT_TRUE(reading.properCase);
  EXPECT_TRUE(reading.timeInSeconds);
  EXPECT_EQ(reading.node, 12);

  lnx::MachineSettings file;
  // The same settings as lines of a settings file. The node line carries a remark after #, which
  // must be cut off before the number is read.
  lnx::readSettingsText("dropfile-name real\nname-case as-written\ndropfile-time minutes\n"
                        "node 3 # the BBS's third line\n",
                        "gm_dt10.ini", file);
  EXPECT_EQ(file.dropFileReading.name, DropFileName::Real);
  EXPECT_FALSE(file.dropFileReading.properCase);
  EXPECT_FALSE(file.dropFileReading.timeInSeconds);
  EXPECT_EQ(file.dropFileReading.node, 3);

  // Unknown words, a node of zero or less, letters after the number, a missing number and one that
  // is too large must each be refused, not replaced by a default.
  for (const char* line : {"dropfile-name handle", "name-case upper", "dropfile-time hours",
                           "node 0", "node -3", "node 3x", "node", "node 99999999"}) {
    // Made anew for each line, so that nothing from one refused line can affect the next.
    lnx::MachineSettings settings;
    EXPECT_THROW(lnx::readSettingsText(line, "gm_dt10.ini", settings), std::runtime_error) << line;
  }
}

} // namespace
