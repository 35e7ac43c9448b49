// End to end under a stand-in for each Linux BBS that runs native doors (Synchronet,
// WWIV, Mystic, ENiGMA½): a real telnet client (inetutils telnet on cp437term, in tmux)
// calls the stand-in, which writes its drop file as that BBS writes it, starts the door
// from the entry a sysop types in that BBS's configuration, hands the caller over its
// way and ends the door its way when the caller hangs up. The sysop is `gm_dt10 attach`
// in a 26-row pane: the status line, and the chat both ways.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "support/ChatPicture.h"
#include "support/Files.h"
#include "support/ScratchDir.h"
#include "support/Tmux.h"
#include "support/standin/BbsDropFiles.h"
#include "support/standin/StandInBbs.h"

namespace {

namespace fs = std::filesystem;
using e2e::paneRow;
using e2e::Tmux;
using standin::Bbs;
using standin::DoorEntry;
using standin::DropKind;
using standin::HandOver;
using standin::HangUp;
using standin::Outgoing;
using testfiles::readFile;

// One BBS, one hand-over, one node: the door's entry (with the BBS's specifiers and
// {door}, {doordir}, {run} for where the test put things), the drop file, and what the
// chat screen and the status line must show.
struct StandInRun {
  const char* name;
  DoorEntry entry;
  DropKind dropFile;
  int node;
  int commType; // DOOR32.SYS lines 1 and 2
  int handle;
  const char* shownName; // a pattern
  const char* minutes;   // a pattern: 45 minutes, or 44 once the turn of a minute passed
};

const char* const kSynchronetEntry = "{door} --dropfile %f --console unix:{run}/node%#.sock";
const char* const kWwivEntry =
    "{door} --dropfile %E --dropfile-time seconds --console unix:{run}/node%N.sock";

const StandInRun kRuns[] = {
    {"SynchronetSocketDoor32Node3",
     {Bbs::Synchronet, HandOver::PassthruSocket, HangUp::HupTermKill, Outgoing::EscapeIac,
      kSynchronetEntry, 7},
     DropKind::Door32Sys,
     3,
     2,
     7,
     "Night Owl Rider",
     "4[45]"},
    {"SynchronetSocketDorinfoNode12",
     {Bbs::Synchronet, HandOver::PassthruSocket, HangUp::HupTermKill, Outgoing::EscapeIac,
      "{door} --dropfile %f --com 1=fd:%H --console unix:{run}/node%#.sock", 7},
     DropKind::DorInfo,
     12,
     2,
     7,
     "NIGHT OWL RIDER",
     "4[45]"},
    {"SynchronetStdioDoor32Node12",
     {Bbs::Synchronet, HandOver::RawPty, HangUp::HupTermKill, Outgoing::EscapeIac,
      kSynchronetEntry},
     DropKind::Door32Sys,
     12,
     0,
     -1,
     "Night Owl Rider",
     "4[45]"},
    {"WwivSocketDoor32Node3",
     {Bbs::Wwiv, HandOver::CallerSocket, HangUp::DoorSeesIt, Outgoing::EscapeIac, kWwivEntry, 5},
     DropKind::Door32Sys,
     3,
     0,
     5,
     "NIGHT OWL RIDER",
     "4[45]"},
    {"WwivStdioDoor32Node12",
     {Bbs::Wwiv, HandOver::CookedPty, HangUp::ClosePtyMaster, Outgoing::LfToCrLf, kWwivEntry},
     DropKind::Door32Sys,
     12,
     0,
     5,
     "NIGHT OWL RIDER",
     "4[45]"},
    {"WwivListenSocketDorinfoNode12",
     {Bbs::Wwiv, HandOver::DoorConnects, HangUp::Kill, Outgoing::EscapeIac,
      "{door} --dropfile %D --node %N --com 1=tcp-connect:127.0.0.1:%Z "
      "--console unix:{run}/node%N.sock"},
     DropKind::DorInfo,
     12,
     0,
     0,
     "NIGHT OWL RIDER",
     "4[45]"},
    {"MysticStdioDoor32Node3",
     {Bbs::Mystic, HandOver::ShellPty, HangUp::ClosePtyMaster, Outgoing::EscapeIac,
      "cd {doordir} && {door} --dropfile %PDOOR32.SYS --console unix:{run}/node%N.sock"},
     DropKind::Door32Sys,
     3,
     2,
     1,
     "Night Owl Rider",
     "4[45]"},
    {"MysticStdioDorinfoNode12",
     {Bbs::Mystic, HandOver::ShellPty, HangUp::ClosePtyMaster, Outgoing::EscapeIac,
      "cd {doordir} && {door} --dropfile %PDORINFO1.DEF --node %N --com 1=stdio "
      "--console unix:{run}/node%N.sock"},
     DropKind::DorInfo,
     12,
     2,
     1,
     "Night Owl Rider",
     "4[45]"},
    {"EnigmaSocketDoor32Node3",
     {Bbs::Enigma, HandOver::DoorConnects, HangUp::Hup, Outgoing::EscapeIac,
      "{door} --dropfile {dropFilePath} --com 1=tcp-connect:127.0.0.1:{srvPort} "
      "--console unix:{run}/node{node}.sock"},
     DropKind::Door32Sys,
     3,
     2,
     -1,
     "Night Owl Rider",
     "54[56]"},
    {"EnigmaStdioDorinfoNode12",
     {Bbs::Enigma, HandOver::CookedPty, HangUp::Hup, Outgoing::EscapeIac,
      "{door} --dropfile {dropFilePath} --com 1=stdio --console unix:{run}/node{node}.sock"},
     DropKind::DorInfo,
     12,
     2,
     -1,
     "Night( Night)?",
     "54[56]"},
    {"EnigmaStdioDoorSysNode3",
     {Bbs::Enigma, HandOver::CookedPty, HangUp::Hup, Outgoing::EscapeIac,
      "{door} --dropfile {dropFilePath} --com 1=stdio --console unix:{run}/node{node}.sock"},
     DropKind::DoorSys,
     3,
     2,
     -1,
     "Pat Doe",
     "25[56]"},
};

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

std::set<std::string> entriesOf(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir))
    names.insert(entry.path().filename().string());
  return names;
}

class StandIn : public ::testing::TestWithParam<StandInRun> {
 protected:
  void SetUp() override {
    if (!e2e::haveProgram("tmux") || !e2e::haveProgram("telnet"))
      GTEST_SKIP() << "tmux or telnet is not installed";
    dir = testfiles::makeScratchDir("standin");
    ASSERT_FALSE(dir.empty());
    doorDir = dir / "door";
    privateDrives = dir / "tmp";
    runDir = dir / "run";
    nodeDir = dir / "node";
    for (const fs::path& made : {doorDir, privateDrives, runDir, nodeDir})
      fs::create_directories(made);
    fs::permissions(runDir, fs::perms::owner_all);
    std::ofstream(doorDir / "GM_DT10.cfg") << "9,7,U,1,5,N,1,9,U,5,A,U\r\n";
    static std::atomic<int> serial{0};
    tmux.emplace("gm_standin_" + std::to_string(getpid()) + "_" + std::to_string(serial++),
                 (dir / "tmux.conf").string());
  }

  void TearDown() override {
    bbs.reset();
    tmux.reset();
    testfiles::removeScratchDir(dir);
  }

  // The entry as the test installed the door: {door}, {doordir}, {run} put in.
  DoorEntry installed(DoorEntry entry) const {
    entry.commandLine = replaced(entry.commandLine, "{door}", GM_DT10_BINARY);
    entry.commandLine = replaced(entry.commandLine, "{doordir}", doorDir.string());
    entry.commandLine = replaced(entry.commandLine, "{run}", runDir.string());
    return entry;
  }

  fs::path writeDropFile(const StandInRun& run) {
    standin::Call call;
    call.node = run.node;
    call.commType = run.commType;
    call.handle = run.handle;
    const standin::DropFile file = standin::dropFileFor(run.entry.bbs, run.dropFile, call);
    std::ofstream(nodeDir / file.name, std::ios::binary) << file.text;
    return nodeDir / file.name;
  }

  fs::path socketOf(int node) const { return runDir / ("node" + std::to_string(node) + ".sock"); }

  bool rowMatches(const std::string& session, int row, const std::string& pattern) {
    return e2e::waitUntil([&] {
      const std::vector<std::string> rows = tmux->rows(session);
      return static_cast<int>(rows.size()) >= row &&
             std::regex_match(rows[row - 1], std::regex(pattern));
    });
  }

  void expectNothingLeft(int node) {
    EXPECT_TRUE(fs::is_empty(privateDrives)) << "a private drive was left behind";
    EXPECT_FALSE(fs::exists(fs::symlink_status(socketOf(node)))) << "the console socket was left";
    EXPECT_FALSE(fs::exists(doorDir / "MAIN.CFG"));
  }

  // A door SIGKILLed leaves its drive and socket; the next door on the node removes them.
  void nextDoorCleansUp(const StandInRun& run, const fs::path& dropFile) {
    const std::set<std::string> left = entriesOf(privateDrives);
    EXPECT_FALSE(left.empty()) << "a SIGKILLed door cannot have removed its drive";
    standin::StandInBbs next(doorDir, privateDrives, dir / "next.err");
    ASSERT_TRUE(next.startDoor(installed(run.entry), dropFile, run.node))
        << readFile(dir / "next.err");
    EXPECT_TRUE(e2e::waitUntil([&] {
      const std::set<std::string> now = entriesOf(privateDrives);
      for (const std::string& name : left)
        if (now.count(name) != 0)
          return false;
      return !now.empty(); // the next door's own drive
    })) << readFile(dir / "next.err");
    ASSERT_TRUE(e2e::waitUntil([&] { return fs::exists(socketOf(run.node)); }));
    kill(next.doorPid(), SIGTERM);
    const std::optional<int> status = next.doorEnded();
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << readFile(dir / "next.err");
    expectNothingLeft(run.node);
  }

  fs::path dir, doorDir, privateDrives, runDir, nodeDir;
  std::optional<Tmux> tmux;
  std::optional<standin::StandInBbs> bbs;
};

TEST_P(StandIn, CallerAndSysopChatUntilTheCallerHangsUp) {
  const StandInRun& run = GetParam();
  const fs::path dropFile = writeDropFile(run);
  bbs.emplace(doorDir, privateDrives, dir / "door.err");
  const uint16_t port = bbs->listen();
  ASSERT_NE(port, 0);
  ASSERT_TRUE(tmux->start("caller", 80, 25, e2e::cp437TelnetCommand(port)));
  ASSERT_TRUE(bbs->answer());
  ASSERT_TRUE(bbs->startDoor(installed(run.entry), dropFile, run.node))
      << readFile(dir / "door.err");

  // The caller's name tag, as the drop file names the caller.
  // Matched past the box characters, which are the caller terminal's charset's business.
  EXPECT_TRUE(rowMatches("caller", 1, ".*>  " + std::string(run.shownName) + " +~=CLR SCN"))
      << tmux->screen("caller") << readFile(dir / "door.err");
  ASSERT_TRUE(e2e::waitUntil([&] { return fs::exists(socketOf(run.node)); }))
      << readFile(dir / "door.err");
  ASSERT_TRUE(tmux->start("sysop", 80, 26,
                          std::string("'") + GM_DT10_BINARY + "' attach '" +
                              socketOf(run.node).string() + "'"));
  EXPECT_TRUE(rowMatches("sysop", 26,
                         " node " + std::to_string(run.node) + " │ " + run.shownName + " │ " +
                             run.minutes + " min left │ [a-z]+"))
      << tmux->screen("sysop");

  // Both ways.
  tmux->type("sysop", "hello from the sysop");
  EXPECT_TRUE(rowMatches("caller", 2, "hello from the sysop {19}[^ ]+")) << tmux->screen("caller");
  tmux->type("caller", "hi sysop");
  EXPECT_TRUE(tmux->waitForRow("sysop", 2, paneRow("hello from the sysop", "hi sysop")))
      << tmux->screen("sysop");

  // The sysop leaves the chat running; the caller hangs up; the BBS ends the door its way.
  tmux->press("sysop", "C-]");
  EXPECT_TRUE(tmux->waitForExit("sysop"));
  const std::vector<pid_t> telnet = e2e::descendantsNamed(tmux->panePid("caller"), "telnet");
  ASSERT_EQ(telnet.size(), 1u);
  kill(telnet.front(), SIGTERM);
  ASSERT_TRUE(bbs->hungUpWithin());
  const std::optional<int> status = bbs->doorEnded();
  ASSERT_TRUE(status.has_value()) << "the door did not end on the hang-up";
  if (run.entry.hangUp == HangUp::Kill) {
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGKILL);
    nextDoorCleansUp(run, dropFile);
    return;
  }
  // A shell that runs the door (Mystic's) may itself end by the hang-up's SIGHUP.
  const bool shellHungUp = run.entry.handOver == HandOver::ShellPty && WIFSIGNALED(*status) &&
                           WTERMSIG(*status) == SIGHUP;
  EXPECT_TRUE(shellHungUp || (WIFEXITED(*status) && WEXITSTATUS(*status) == 0))
      << readFile(dir / "door.err");
  EXPECT_PRED1(e2e::isShortChatMinutes, readFile(doorDir / "GM_DT10.TMP"));
  expectNothingLeft(run.node);
}

INSTANTIATE_TEST_SUITE_P(EachBbsEachHandOver, StandIn, ::testing::ValuesIn(kRuns),
                         [](const ::testing::TestParamInfo<StandInRun>& info) {
                           return std::string(info.param.name);
                         });

} // namespace
