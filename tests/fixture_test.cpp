#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "comm/ChannelRecord.h"
#include "fixture/BbsDescription.h"
#include "fixture/BbsPrinter.h"
#include "fixture/BbsWriter.h"
#include "fixture/HostFiles.h"
#include "host/HostPaths.h"
#include "host/NodeRecord.h"
#include "state/MainConfig.h"
#include "state/UserRecord.h"

namespace fixture {
namespace {

namespace fs = std::filesystem;

class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "bbs_fixture_XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
      throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code error;
    fs::remove_all(path_, error);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

std::string fileBytes(const fs::path& path) {
  const auto bytes = readFileBytes(path);
  EXPECT_TRUE(bytes.has_value()) << path;
  return bytes.value_or("");
}

std::string recordOf(const std::string& file, std::size_t length, std::size_t number) {
  return file.substr((number - 1) * length, length);
}

TEST(FixtureDescription, GoodLines) {
  struct Case {
    const char* line;
    std::function<bool(const BbsDescription&)> holds;
  };
  const Case cases[] = {
      {"sysop   Jane Sysop  # the operator",
       [](auto& d) { return d.main.sysopName == "Jane Sysop"; }},
      {"sysop \"  Padded  \"", [](auto& d) { return d.main.sysopName == "  Padded  "; }},
      {"main idle=30 port=fossil channels=64 multitasker=1",
       [](auto& d) {
         return d.main.idleLimit == 30 && d.main.portKind == 1 && d.main.channelCount == 64 &&
                d.main.multitasker == 1;
       }},
      {"MAIN PORT=EXT", [](auto& d) { return d.main.portKind == 2; }},
      {"main port=7 channels=-1",
       [](auto& d) { return d.main.portKind == 7 && d.main.channelCount == -1; }},
      {"paths data=C:\\VBBS\\DATA\\ control=\"CTRL\\\"",
       [](auto& d) {
         return d.paths && d.paths->dataDir == "C:\\VBBS\\DATA\\" &&
                d.paths->controlDir == "CTRL\\";
       }},
      {"channel 2",
       [](auto& d) {
         const auto& c = d.channels.at(0);
         return c.channel == 2 && c.portNumber == 2 && c.baseAddress == 0x2F8 && c.irq == 3 &&
                c.flowMode == 1;
       }},
      {"channel 1 port=9 base=0xFFF8 irq=-1 flow=slow",
       [](auto& d) {
         const auto& c = d.channels.at(0);
         return c.portNumber == 9 && c.baseAddress == -8 && c.irq == -1 && c.flowMode == 2;
       }},
      {"node 0",
       [](auto& d) {
         const auto& n = d.nodes.at(0);
         return n.channel == 0 && n.connectSpeed == 0 && n.userRecordNumber == 1 &&
                n.nodeDate == "900101";
       }},
      {"node 3 speed=2400 user=-5 logon=1439 date=\"26 \" action=Chat handle=\"C C\"",
       [](auto& d) {
         const auto& n = d.nodes.at(0);
         return n.channel == 3 && n.connectSpeed == 2400 && n.userRecordNumber == -5 &&
                n.logonMinute == 1439 && n.nodeDate == "26 " && n.action == "Chat" &&
                n.handle == "C C";
       }},
      {"nodes short", [](auto& d) { return d.nodeFill == NodeFill::Short; }},
      {"user 2 name=\"Carol Caller\" page=0 graphics=3 color=255 daily=60 used=70 lastcall=261222",
       [](auto& d) {
         const auto& u = d.users.at(0);
         return u.recordNumber == 2 && u.userName == "Carol Caller" && u.pageLength == 0 &&
                u.graphicsMode == 3 && u.color1 == 255 && u.dailyMinutes == 60 &&
                u.minutesUsedToday == 70 && u.lastCallDate == "261222";
       }},
      {"user 4", [](auto& d) { return d.users.at(0).userName == "Caller 4"; }},
      {"raw Control.DAT size=0x10",
       [](auto& d) {
         const auto& e = d.rawEdits.at(0);
         return e.fileName == "Control.DAT" && e.kind == RawEdit::Kind::Resize && e.size == 16;
       }},
      {"raw MAIN.CFG poke=201:01FF",
       [](auto& d) {
         const auto& e = d.rawEdits.at(0);
         return e.kind == RawEdit::Kind::Poke && e.offset == 201 && e.bytes == "\x01\xFF";
       }},
      {"raw userfile.dat absent",
       [](auto& d) { return d.rawEdits.at(0).kind == RawEdit::Kind::Remove; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const BbsDescription description = parseDescription(std::string("# a comment\n\n") + c.line);
    EXPECT_TRUE(c.holds(description));
  }
}

TEST(FixtureDescription, BadLinesNameTheLine) {
  struct Case {
    std::string line;
    const char* message;
  };
  const Case cases[] = {
      {"frob 1", "line 2: unknown keyword \"frob\""},
      {"user 1 nam=x", "line 2: user: unknown field \"nam\""},
      {"user 1 page=abc", "line 2: bad number \"abc\" for page"},
      {"user 1 page=40000x", "bad number"},
      {"user 1 daily=65536", "out of range"},
      {"user 1 color=256", "out of range"},
      {"user 0", "out of range"},
      {"user", "expected \"user N"},
      {"user 1 name=\"x", "unterminated quote"},
      {"user 1 name=" + std::string(41, 'n'), "name longer than 40 bytes"},
      {"node 1 date=1234567", "date longer than 6 bytes"},
      {"node -1", "out of range"},
      {"main port=serial", "bad port \"serial\""},
      {"main idle=0x", "bad number"},
      {"channel 1 flow=fast", "bad flow"},
      {"nodes some", "\"fill\" or \"short\" expected"},
      {"paths data=A\\..\\B", "would leave the BBS directory"},
      {"raw foo.dat size=3", "raw: one of"},
      {"raw control.dat poke=3:ABC", "even count of hex digits"},
      {"raw control.dat trim=3", "raw FILE size=N"},
      {"sysop A\nsysop B", "line 3: sysop given twice"},
      {"user 1\nuser 1 page=3", "line 3: user 1 described twice"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    try {
      parseDescription("# first line\n" + c.line);
      ADD_FAILURE() << "no error";
    } catch (const DescriptionError& error) {
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
    }
  }
}

constexpr const char* kDemoBbs = R"(# demo BBS
sysop  Jane Sysop
main   idle=300 port=fossil channels=2 multitasker=1
paths  data=DATA\ control=C:\Ctrl\
channel 1 port=1 base=0x3F8 irq=4 flow=1
node 1 speed=38400 user=2 logon=600 date=261223 handle="Carol"
user 2 name="Carol Caller" page=24 graphics=1 color=14 daily=60 used=10 lastcall=261222
)";

TEST(FixtureWriter, EveryRecordDecodesAsDescribed) {
  TempDir dir;
  writeBbs(parseDescription(kDemoBbs), dir.path());

  const door::HostPaths paths = door::decodeHostPaths(fileBytes(dir.path() / "syspaths.cfg"));
  EXPECT_EQ(paths.dataDirField, "DATA\\" + std::string(35, ' '));
  EXPECT_EQ(paths.controlDirField, "C:\\Ctrl\\" + std::string(32, ' '));

  const door::MainConfig config = door::decodeMainConfig(fileBytes(dir.path() / "MAIN.CFG"));
  EXPECT_EQ(config.sysopName, "Jane Sysop" + std::string(30, ' '));
  EXPECT_EQ(config.idleLimit, 300);
  EXPECT_EQ(config.portKind, 1);
  EXPECT_EQ(config.channelCount, 2);
  EXPECT_EQ(config.multitasker, 1);

  const std::string channels = fileBytes(dir.path() / "channels.cfg");
  ASSERT_EQ(channels.size(), 2u * door::kChannelRecordLength);
  const door::ChannelRecord second = door::decodeChannelRecord(recordOf(channels, 64, 2));
  EXPECT_EQ(second.portNumber, 2);
  EXPECT_EQ(second.baseAddress, 0x2F8);
  EXPECT_EQ(second.irq, 3);

  // Filled to channelCount + 1 records; the channels not described hold the default record.
  const std::string control = fileBytes(dir.path() / "Ctrl" / "control.dat");
  ASSERT_EQ(control.size(), 3u * door::kNodeRecordLength);
  EXPECT_EQ(recordOf(control, 106, 1), door::defaultNodeRecord());
  EXPECT_EQ(recordOf(control, 106, 3), door::defaultNodeRecord());
  const std::string nodeBytes = recordOf(control, 106, 2);
  const door::NodeRecord node = door::decodeNodeRecord(nodeBytes);
  EXPECT_EQ(node.connectSpeed, 38400);
  EXPECT_EQ(node.userRecordNumber, 2);
  EXPECT_EQ(node.logonMinute, 600);
  EXPECT_EQ(node.nodeDate, "261223");
  EXPECT_EQ(nodeBytes.substr(32, 32), "Carol" + std::string(27, ' '));
  EXPECT_EQ(nodeBytes.substr(74, 8), "START   ");

  // Record 1 was not described: a default caller fills the gap.
  const std::string users = fileBytes(dir.path() / "DATA" / "userfile.dat");
  ASSERT_EQ(users.size(), 2u * door::kUserRecordLength);
  EXPECT_EQ(door::decodeUserRecord(recordOf(users, 1048, 1)).userName,
            "Caller 1" + std::string(32, ' '));
  const door::UserRecord user = door::decodeUserRecord(recordOf(users, 1048, 2));
  EXPECT_EQ(user.userName, "Carol Caller" + std::string(28, ' '));
  EXPECT_EQ(user.pageLength, 24);
  EXPECT_EQ(user.graphicsMode, 1);
  EXPECT_EQ(user.color1, 14);
  EXPECT_EQ(user.dailyMinutes, 60);
  EXPECT_EQ(user.minutesUsedToday, 10);
  EXPECT_EQ(user.lastCallDate, "261222");
}

TEST(FixtureWriter, ShortAndOddFiles) {
  TempDir dir;
  writeBbs(parseDescription("main channels=99\n" // corrected to 4 by the door
                            "nodes short\nnode 1\n"
                            "raw control.dat size=150\n"
                            "raw MAIN.CFG poke=201:0200\n"
                            "raw channels.cfg absent\n"
                            "raw userfile.dat size=3\n"),
           dir.path());
  // No paths line: syspaths.cfg is empty and every file lies in DIR itself.
  EXPECT_EQ(fs::file_size(dir.path() / "syspaths.cfg"), 0u);
  const std::string control = fileBytes(dir.path() / "control.dat");
  ASSERT_EQ(control.size(), 150u); // record 1, and record 2 cut inside its date
  EXPECT_EQ(control.substr(0, 106), door::defaultNodeRecord());
  EXPECT_EQ(door::decodeNodeRecord(control.substr(106)).connectSpeed, 38400);
  EXPECT_EQ(door::decodeMainConfig(fileBytes(dir.path() / "MAIN.CFG")).portKind, 2);
  EXPECT_FALSE(fs::exists(dir.path() / "channels.cfg"));
  EXPECT_EQ(fileBytes(dir.path() / "userfile.dat"), std::string(3, '\0'));

  // Default filling uses the count the door corrects to: 4 channels, 5 node records.
  TempDir full;
  writeBbs(parseDescription("main channels=99\n"), full.path());
  EXPECT_EQ(fs::file_size(full.path() / "control.dat"), 5u * door::kNodeRecordLength);
  EXPECT_EQ(fs::file_size(full.path() / "channels.cfg"), 4u * door::kChannelRecordLength);
  EXPECT_EQ(fs::file_size(full.path() / "userfile.dat"), 0u);
}

TEST(FixtureWriter, RewritesFilesFoundWithoutRegardToCase) {
  TempDir dir;
  fs::create_directories(dir.path() / "data");
  writeFileBytes(dir.path() / "main.cfg", "old");
  writeBbs(parseDescription("paths data=DATA\\ control=DATA\\\nuser 1\n"), dir.path());
  EXPECT_FALSE(fs::exists(dir.path() / "MAIN.CFG")); // the existing main.cfg was replaced
  EXPECT_EQ(fs::file_size(dir.path() / "main.cfg"), door::kMainConfigRecordLength);
  EXPECT_EQ(hostFilePath(dir.path(), "USERFILE.DAT"), dir.path() / "data" / "userfile.dat");
  EXPECT_EQ(fs::file_size(dir.path() / "data" / "userfile.dat"), door::kUserRecordLength);
}

TEST(FixturePrinter, ShowsEveryFieldTheDoorReads) {
  TempDir dir;
  writeBbs(parseDescription(std::string(kDemoBbs) + "raw control.dat size=330\n"), dir.path());
  const std::string printed = printBbs(dir.path());
  for (const char* expected : {
           "syspaths.cfg: 360 bytes\n",
           "  dataDirField        \"DATA\\                                   \"\n",
           "  controlDir          \"C:\\Ctrl\\\\\"\n",
           "MAIN.CFG: 358 bytes\n",
           "  sysopName           \"Jane Sysop                              \"\n",
           "  idleLimit           300\n",
           "  portKind            1 (Fossil)\n",
           "  channelCount        2\n",
           "  multitasker         1\n",
           "channels.cfg: 128 bytes, 2 records\n",
           "  record 1: flowMode 1 (on)  portNumber 1  baseAddress 0x03F8  irq 4\n",
           "Ctrl/control.dat: 330 bytes, 3 records and a partial record of 12 bytes\n",
           "  record 2 (channel 1): connectSpeed 38400  userRecordNumber 2  logonMinute 600  "
           "nodeDate \"261223\"\n",
           "DATA/userfile.dat: 2096 bytes, 2 records\n",
           "    userName          \"Carol Caller                            \"\n",
           "    minutesUsedToday  10\n",
           "    color1            14\n",
       }) {
    EXPECT_NE(printed.find(expected), std::string::npos) << expected << "\nin:\n" << printed;
  }
}

TEST(FixturePrinter, OddFilesAreSaidSo) {
  TempDir dir;
  writeBbs(parseDescription("raw MAIN.CFG size=202\nraw MAIN.CFG poke=40:41004243\n"
                            "raw userfile.dat absent\n"),
           dir.path());
  const std::string printed = printBbs(dir.path());
  EXPECT_NE(printed.find("(empty: dataDir and controlDir are empty"), std::string::npos);
  EXPECT_NE(printed.find("MAIN.CFG: 202 bytes (short: the missing bytes read as zero)"),
            std::string::npos);
  EXPECT_NE(printed.find("sysopName           \"A\\x00BC"), std::string::npos) << printed;
  EXPECT_NE(printed.find("portKind            0 (Uart)"), std::string::npos);
  EXPECT_NE(printed.find("userfile.dat: absent"), std::string::npos);
}

TEST(FixtureCommand, WritesFromStandardInputAndPrints) {
  TempDir dir;
  const fs::path description = dir.path() / "demo.txt";
  writeFileBytes(description, kDemoBbs);
  const std::string bbs = (dir.path() / "bbs").string();
  const std::string binary = BBS_FIXTURE_BINARY;
  ASSERT_EQ(std::system((binary + " write '" + bbs + "' < '" + description.string() + "'").c_str()),
            0);
  const fs::path printed = dir.path() / "printed.txt";
  ASSERT_EQ(std::system((binary + " print '" + bbs + "' > '" + printed.string() + "'").c_str()), 0);
  EXPECT_EQ(fileBytes(printed), printBbs(bbs));

  writeFileBytes(description, "main idle=x\n");
  EXPECT_NE(
      std::system(
          (binary + " write '" + bbs + "' '" + description.string() + "' 2>/dev/null").c_str()),
      0);
  EXPECT_NE(std::system((binary + " frob 2>/dev/null").c_str()), 0);
}

} // namespace
} // namespace fixture
