// Disk full, write errors and vanished directories on every file the door writes, on the
// simulated PC. Each case must end with exit status 0, either as designed or with the
// failure told on the plain screen or in GM_DT10.err, and GM_DT10.TMP is never left half
// written.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <functional>
#include <regex>
#include <string>

#include "fixture/BbsDescription.h"
#include "fixture/BbsWriter.h"
#include "support/SimDoor.h"

namespace {

namespace fs = std::filesystem;

// A local logon on channel 0; caller 2 has not called today, so start-up writes the new
// day's count back into record 2 of userfile.dat (past its first 1048 bytes).
constexpr const char* kBbs = "main channels=4 idle=300\n"
                             "paths data=DATA\\ control=CTRL\\\n"
                             "node 0 user=2 date=261223\n"
                             "user 2 lastcall=261222\n";
// The same with no node records at all: start-up fills control.dat with default ones.
constexpr const char* kBbsWithoutNodes = "main channels=4 idle=300\n"
                                         "paths data=DATA\\ control=CTRL\\\n"
                                         "user 1\n"
                                         "raw control.dat absent\n";
constexpr uint64_t kUserRecordBytes = 1048;
constexpr const char* kOldMinutes = " 7\r\n";

// The host's file-size limit (RLIMIT_FSIZE) for as long as it lives: a write that would
// pass it fails with EFBIG, which DOS reports as disk full (61), as a full disk would
// after the bytes that fit. SIGXFSZ is ignored meanwhile so that the write only fails.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(uint64_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    oldHandler_ = signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    signal(SIGXFSZ, oldHandler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  sighandler_t oldHandler_ = SIG_DFL;
};

enum class Minutes {
  Written, // GM_DT10.TMP holds the chat's minutes, a whole line
  Kept,    // the old GM_DT10.TMP is as it was
  Blocked, // a directory stands in its place, as before the run
};

struct FaultCase {
  const char* name;
  const char* bbs;
  std::function<void(support::SimDoor&)> arrange;
  uint64_t fileSizeLimit; // 0: none
  int errNumber;          // the number GM_DT10.err reports; 0: no general report in it
  const char* screen;     // what the plain screen must show besides the trap's notice
  Minutes minutes;
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

void remove(support::SimDoor& sim, const char* name) {
  fs::remove_all(sim.machine.drive.hostPath(name));
}
void toDevFull(support::SimDoor& sim, const char* name) {
  remove(sim, name);
  fs::create_symlink("/dev/full", sim.machine.drive.hostPath(name));
}
void directoryAt(support::SimDoor& sim, const char* name) {
  remove(sim, name);
  sim.machine.drive.makeDirectory(name);
}
void noChatConfig(support::SimDoor& sim) { remove(sim, "GM_DT10.cfg"); }

const FaultCase kCases[] = {
    {"MinutesFileOnDevFull", kBbs, [](auto& s) { toDevFull(s, "GM_DT10.TMP"); }, 0, 0, "",
     Minutes::Written},
    {"MinutesFileDiskFull", kBbs, [](auto&) {}, 2, 0, "Error 61 while ending the door",
     Minutes::Kept},
    {"MinutesFileIsDirectory", kBbs, [](auto& s) { directoryAt(s, "GM_DT10.TMP"); }, 0, 75,
     "Error 75 while ending the door", Minutes::Blocked},
    {"ErrorFileOnDevFull", kBbs,
     [](auto& s) {
       noChatConfig(s);
       toDevFull(s, "GM_DT10.err");
     },
     0, 0, "Error 61 while reporting an error", Minutes::Written},
    {"ErrorFileIsDirectory", kBbs,
     [](auto& s) {
       noChatConfig(s);
       directoryAt(s, "GM_DT10.err");
     },
     0, 0, "Error 75 while reporting an error", Minutes::Written},
    {"HostLogOnDevFull", kBbs,
     [](auto& s) {
       directoryAt(s, "DATA/userfile.dat"); // a general failure, logged in DATA
       toDevFull(s, "DATA/bbs.log");
     },
     0, 75, "Error 61 while reporting an error", Minutes::Written},
    {"HostLogIsDirectory", kBbs,
     [](auto& s) {
       directoryAt(s, "DATA/userfile.dat");
       directoryAt(s, "DATA/bbs.log");
     },
     0, 75, "Error 75 while reporting an error", Minutes::Written},
    {"NodeFileOnDevFull", kBbsWithoutNodes, [](auto& s) { toDevFull(s, "CTRL/control.dat"); }, 0,
     61, "", Minutes::Written},
    {"NodeFileIsDirectory", kBbsWithoutNodes, [](auto& s) { directoryAt(s, "CTRL/control.dat"); },
     0, 75, "", Minutes::Written},
    {"ControlDirectoryVanished", kBbs, [](auto& s) { remove(s, "CTRL"); }, 0, 76, "",
     Minutes::Written},
    {"UserFileOnDevFull", kBbs, [](auto& s) { toDevFull(s, "DATA/userfile.dat"); }, 0, 0, "",
     Minutes::Written}, // no records: the caller is invalid and the door ends
    {"UserFileDiskFull", kBbs, [](auto&) {}, kUserRecordBytes, 61, "", Minutes::Written},
    {"UserFileIsDirectory", kBbs, [](auto& s) { directoryAt(s, "DATA/userfile.dat"); }, 0, 75, "",
     Minutes::Written},
    {"DataDirectoryVanished", kBbs, [](auto& s) { remove(s, "DATA"); }, 0, 76,
     "Error 76 while reporting an error", Minutes::Written},
    {"DriveVanishesDuringTheChat", kBbs,
     [](auto& s) {
       s.machine.keyboard.whenEmpty = [&s] {
         fs::remove_all(s.machine.drive.path());
         s.machine.keyboard.pushKey("\x1b");
       };
     },
     0, 0, "Error 76 while ending the door", Minutes::Written},
};

class FaultInjection : public ::testing::TestWithParam<FaultCase> {
 protected:
  void SetUp() override {
    sim.machine.clock.setDate(2026, 12, 23);
    sim.machine.clock.set(10, 30, 0, 0);
    fixture::writeBbs(fixture::parseDescription(GetParam().bbs), sim.machine.drive.path());
    sim.machine.drive.writeFile("GM_DT10.cfg", support::kPlainChatConfig);
    sim.machine.drive.writeFile("GM_DT10.TMP", kOldMinutes);
    sim.machine.keyboard.whenEmpty = [this] { sim.machine.keyboard.pushKey("\x1b"); };
  }

  int runWithFaults() {
    GetParam().arrange(sim);
    if (GetParam().fileSizeLimit == 0)
      return sim.run();
    FileSizeLimit limit(GetParam().fileSizeLimit);
    return sim.run();
  }

  // The leftovers of a replacement that never completed.
  std::vector<std::string> halfWrittenFiles() const {
    std::vector<std::string> found;
    std::error_code error;
    for (fs::recursive_directory_iterator it(sim.machine.drive.path(), error), end;
         !error && it != end; it.increment(error)) {
      const std::string name = it->path().filename().string();
      if (name.rfind(".GM_DT10.TMP.~", 0) == 0)
        found.push_back(name);
    }
    return found;
  }

  support::SimDoor sim{"0"};
};

TEST_P(FaultInjection, EndsWithStatusZeroAndTellsWhatFailed) {
  const FaultCase& c = GetParam();
  ASSERT_EQ(runWithFaults(), 0);
  const std::string screen = sim.machine.plainScreen.bytes();
  EXPECT_NE(screen.find(c.screen), std::string::npos) << screen;
  if (*c.screen == '\0') {
    EXPECT_EQ(screen.find(" while "), std::string::npos) << screen;
  }

  const bool driveGone = !fs::exists(sim.machine.drive.path());
  if (c.errNumber != 0) {
    const std::string err = sim.machine.drive.readFile("GM_DT10.err");
    EXPECT_NE(err.find("so that It can be fixed:  " + std::to_string(c.errNumber) + "\r\n"),
              std::string::npos)
        << err;
    EXPECT_NE(screen.find("Please consult GM_DT10.ERR"), std::string::npos) << screen;
  } else if (*c.screen == '\0' && !driveGone) {
    EXPECT_FALSE(sim.machine.drive.exists("GM_DT10.err"));
  }

  if (driveGone)
    return;
  EXPECT_TRUE(halfWrittenFiles().empty());
  if (c.minutes == Minutes::Blocked) {
    EXPECT_TRUE(fs::is_directory(sim.machine.drive.hostPath("GM_DT10.TMP")));
    return;
  }
  const std::string minutes = sim.machine.drive.readFile("GM_DT10.TMP");
  if (c.minutes == Minutes::Kept) {
    EXPECT_EQ(minutes, kOldMinutes);
  } else {
    EXPECT_TRUE(std::regex_match(minutes, std::regex(" [0-9]+\r\n"))) << minutes;
  }
}

INSTANTIATE_TEST_SUITE_P(Files, FaultInjection, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The minutes file on /dev/full is replaced as a whole by a new regular file; the disk full
// device is never written through the link.
TEST(FaultInjectionMinutes, LinkIsReplacedNotWrittenThrough) {
  support::SimDoor sim{"0"};
  fixture::writeBbs(fixture::parseDescription(kBbs), sim.machine.drive.path());
  sim.machine.drive.writeFile("GM_DT10.cfg", support::kPlainChatConfig);
  fs::create_symlink("/dev/full", sim.machine.drive.hostPath("GM_DT10.TMP"));
  sim.machine.keyboard.whenEmpty = [&] { sim.machine.keyboard.pushKey("\x1b"); };
  ASSERT_EQ(sim.run(), 0);
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(sim.machine.drive.hostPath("GM_DT10.TMP"))));
  EXPECT_EQ(sim.machine.drive.readFile("GM_DT10.TMP"), " 0\r\n");
}

} // namespace
