// The private drive of a door its BBS killed: the next door to start removes it, and
// nothing else in the temporary directory (another door's, another name, a link, a
// drive whose owner cannot be told), nor what the drive's links lead to.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/dropfile/DropFile.h"
#include "app/dropfile/DropFileCaller.h"
#include "app/dropfile/DropFileHost.h"
#include "linux/os/ProcessOwner.h"
#include "support/ChildProcess.h"
#include "support/DoorShell.h"
#include "support/DropFileText.h"
#include "support/Files.h"
#include "support/KilledChild.h"
#include "support/ScratchDir.h"

namespace {

namespace fs = std::filesystem;

// TMPDIR set for the test's span.
class TemporaryDirectory {
 public:
  explicit TemporaryDirectory(const fs::path& dir) {
    if (const char* old = std::getenv("TMPDIR"))
      saved_ = old;
    setenv("TMPDIR", dir.c_str(), 1);
  }
  ~TemporaryDirectory() {
    if (saved_)
      setenv("TMPDIR", saved_->c_str(), 1);
    else
      unsetenv("TMPDIR");
  }
  TemporaryDirectory(const TemporaryDirectory&) = delete;
  TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

 private:
  std::optional<std::string> saved_;
};

void makeDrive(const fs::path& dir, const std::string& record) {
  fs::create_directory(dir);
  std::ofstream(dir / ".owner") << record;
  std::ofstream(dir / "userfile.dat") << "a caller";
}

TEST(StaleDrives, AKilledDoorsDriveGoesWithTheNextDoorsStart) {
  if (lnx::ownerRecordOfThisProcess().empty())
    GTEST_SKIP() << "no /proc to tell processes by";
  const fs::path tmp = testfiles::makeScratchDir("stale_drives");
  ASSERT_FALSE(tmp.empty());
  const TemporaryDirectory inTmp(tmp);
  const fs::path doorDir = tmp / "door";
  fs::create_directory(doorDir);
  std::ofstream(doorDir / "GM_DT10.cfg") << "the door's colors";
  lnx::MachineSettings settings;
  settings.comPorts[1].line = "stdio";
  const lnx::DropFileCall call = lnx::readDoorSys(dropfiletext::doorSysText());
  const lnx::DropFileCaller caller = lnx::settleDropFileCaller(call, settings);

  const fs::path killed = testdoor::madeByAKilledChild([&] {
    return (new entry::DropFileHost(call, caller, doorDir.string()))->directory(); // held
  });
  ASSERT_FALSE(killed.empty());
  ASSERT_TRUE(fs::is_symlink(killed / "GM_DT10.cfg"));
  const std::string gone = testfiles::readFile(killed / ".owner");
  ASSERT_EQ(lnx::ownerStateOf(gone), lnx::OwnerState::Gone);

  // What stays: each a drive by its look, but not a killed door's own.
  const fs::path alive = tmp / "gm_dt10_host_Alive1";
  makeDrive(alive, lnx::ownerRecordOfThisProcess());
  const fs::path noRecord = tmp / "gm_dt10_host_norec1";
  fs::create_directory(noRecord);
  const fs::path notARecord = tmp / "gm_dt10_host_garbl1";
  makeDrive(notARecord, "not a record");
  const fs::path otherName = tmp / "gm_dt10_other_abcdef";
  makeDrive(otherName, gone);
  const fs::path longName = tmp / "gm_dt10_host_toolong";
  makeDrive(longName, gone);
  const fs::path target = tmp / "target";
  makeDrive(target, gone);
  const fs::path link = tmp / "gm_dt10_host_link01";
  fs::create_directory_symlink(target, link);
  // A link on the killed drive to a directory of the door's user: removed, not followed.
  fs::create_directory(tmp / "kept");
  std::ofstream(tmp / "kept" / "file") << "kept";
  fs::create_directory_symlink(tmp / "kept", killed / "kept");
  const fs::path killedAgain = tmp / "gm_dt10_host_killd2";
  makeDrive(killedAgain, gone);

  std::string next;
  {
    const entry::DropFileHost host(call, caller, doorDir.string());
    next = host.directory();
    EXPECT_FALSE(fs::exists(fs::symlink_status(killed)));
    EXPECT_FALSE(fs::exists(fs::symlink_status(killedAgain)));
    for (const fs::path& kept : {alive, noRecord, notARecord, otherName, longName, target})
      EXPECT_TRUE(fs::exists(kept / (kept == noRecord ? "." : "userfile.dat"))) << kept;
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(testfiles::readFile(tmp / "kept" / "file"), "kept");
    EXPECT_EQ(testfiles::readFile(doorDir / "GM_DT10.cfg"), "the door's colors");
    // A door starting while this one runs leaves its drive.
    const entry::DropFileHost another(call, caller, doorDir.string());
    EXPECT_TRUE(fs::exists(fs::path(next) / "userfile.dat"));
    EXPECT_EQ(testfiles::readFile(fs::path(next) / ".owner"), lnx::ownerRecordOfThisProcess());
  }
  EXPECT_FALSE(fs::exists(next));
  testfiles::removeScratchDir(tmp);
}

// The real door on node 3's call, waiting for its caller on a listening line, its console
// on node 3's socket, its drive in `tmp`; its standard error in `errors`.
pid_t startDoor(const fs::path& doorDir, const fs::path& tmp, const fs::path& errors) {
  const std::string binary = GM_DT10_BINARY;
  const std::string console = "unix:" + (tmp.parent_path() / "consoles" / "node%n.sock").string();
  const pid_t child = fork();
  if (child == 0) {
    e2e::detachFromTerminal();
    const int err = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (err < 0 || dup2(err, STDERR_FILENO) < 0 || chdir(doorDir.c_str()) != 0 ||
        setenv("TMPDIR", tmp.c_str(), 1) != 0)
      _exit(126);
    execl(binary.c_str(), binary.c_str(), "--dropfile", "DOOR.SYS", "--console", console.c_str(),
          "--com", "1=tcp-listen:127.0.0.1:0", static_cast<char*>(nullptr));
    _exit(127);
  }
  return child;
}

std::vector<fs::path> entriesOf(const fs::path& dir) {
  std::vector<fs::path> entries;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(dir, error))
    entries.push_back(entry.path());
  return entries;
}

// A BBS's SIGKILL after its hang-up grace: the next door on the node finds the killed
// door's drive and console socket and removes them, and leaves nothing itself.
TEST(StaleDrives, TheRealDoorKilledAndTheNextOnItsNode) {
  if (lnx::ownerRecordOfThisProcess().empty())
    GTEST_SKIP() << "no /proc to tell processes by";
  const fs::path base = testfiles::makeScratchDir("killed_door");
  ASSERT_FALSE(base.empty());
  const fs::path doorDir = base / "door";
  const fs::path tmp = base / "tmp";
  const fs::path consoles = base / "consoles";
  fs::create_directory(doorDir);
  fs::create_directory(tmp);
  std::ofstream(doorDir / "GM_DT10.cfg") << "9,7,U,1,5,N,1,9,U,5,A,U\r\n";
  std::ofstream(doorDir / "DOOR.SYS") << dropfiletext::doorSysText({.node = "3"});

  const pid_t killed = startDoor(doorDir, tmp, base / "errors1");
  ASSERT_NE(e2e::listeningPortIn(base / "errors1"), 0) << testfiles::readFile(base / "errors1");
  const std::vector<fs::path> killedDrive = entriesOf(tmp);
  ASSERT_EQ(killedDrive.size(), 1u);
  ASSERT_TRUE(fs::is_socket(consoles / "node3.sock"));
  kill(killed, SIGKILL);
  ASSERT_TRUE(e2e::reapWithin(killed));
  ASSERT_TRUE(fs::exists(killedDrive[0]));

  const pid_t next = startDoor(doorDir, tmp, base / "errors2");
  ASSERT_NE(e2e::listeningPortIn(base / "errors2"), 0) << testfiles::readFile(base / "errors2");
  EXPECT_FALSE(fs::exists(killedDrive[0]));
  EXPECT_EQ(entriesOf(tmp).size(), 1u);
  const std::string record = testfiles::readFile(consoles / ".node3.sock.owner");
  EXPECT_EQ(record.substr(0, record.find(' ')), std::to_string(next));
  kill(next, SIGTERM);
  const std::optional<int> status = e2e::reapWithin(next);
  ASSERT_TRUE(status);
  EXPECT_EQ(e2e::exitCodeOf(*status), 0);
  EXPECT_TRUE(entriesOf(tmp).empty());
  EXPECT_TRUE(entriesOf(consoles).empty());
  testfiles::removeScratchDir(base);
}

} // namespace
