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

// One BBS, one hand-over, one drop file, one node: the door's entry (with the BBS's
// specifiers and {door}, {doordir}, {run} for where the test put things), and what the chat
// screen and the status line must show.
struct StandInRun {
  std::string name;
  DoorEntry entry;
  DropKind dropFile;
  int node;
  int commType; // DOOR32.SYS lines 1 and 2
  int handle;
  std::string shownName;   // a pattern
  std::string minutes;     // a pattern: 45 minutes, or 44 once the turn of a minute passed
  bool utf8Caller = false; // telnet on a plain UTF-8 terminal, not on cp437term
};

void PrintTo(const StandInRun& run, std::ostream* out) { *out << run.name; }

// One of a BBS's ways to start a native door, and what its DOOR32.SYS then says.
struct Way {
  const char* name;
  HandOver handOver;
  HangUp hangUp;
  Outgoing outgoing;
  int descriptor;
  int commType;
  int handle;
};

struct Drop {
  const char* name;
  DropKind kind;
};

struct BbsMatrix {
  Bbs bbs;
  const char* name;
  std::vector<Way> ways;
  std::vector<Drop> drops;
  // The door's entry for one way and one drop file.
  std::string (*entry)(const Way&, DropKind);
};

bool isDorInfo(DropKind kind) { return kind == DropKind::DorInfo || kind == DropKind::DorInfo1; }

// Synchronet: %f the drop file, %# the node, %H the socket. DOOR.SYS and DORINFO name COM1 on a
// remote call, so the line is given; DORINFO is upper-cased; DORINFO1.DEF names no node.
std::string synchronetEntry(const Way& way, DropKind kind) {
  std::string line = "{door} --dropfile %f";
  if (kind != DropKind::Door32Sys)
    line += way.handOver == HandOver::PassthruSocket ? " --com 1=fd:%H" : " --com 1=stdio";
  if (isDorInfo(kind))
    line += " --name-case proper";
  if (kind == DropKind::DorInfo1)
    line += " --node %#";
  return line + " --console unix:{run}/node%#.sock";
}

// WWIV: %E door32.sys (time in seconds), %R door.sys (the handle on line 36), %D dorinfo1.def
// (every node), %N the instance, %H the socket, %Z the listen port; handles in capitals.
std::string wwivEntry(const Way& way, DropKind kind) {
  std::string line = "{door} --dropfile ";
  if (kind == DropKind::Door32Sys)
    line += "%E --dropfile-time seconds";
  else if (kind == DropKind::DoorSys)
    line += "%R --dropfile-name alias";
  else
    line += "%D --node %N";
  if (way.handOver == HandOver::DoorConnects)
    line += " --com 1=tcp-connect:127.0.0.1:%Z";
  else if (kind != DropKind::Door32Sys)
    line += way.handOver == HandOver::CallerSocket ? " --com 1=fd:%H" : " --com 1=stdio";
  return line + " --name-case proper --console unix:{run}/node%N.sock";
}

// Mystic: through /bin/sh -c, %P the node's directory, %N the node.
std::string mysticEntry(const Way&, DropKind kind) {
  std::string line = "cd {doordir} && {door} --dropfile %P";
  if (kind == DropKind::Door32Sys)
    line += "DOOR32.SYS";
  else if (kind == DropKind::DoorSys)
    line += "DOOR.SYS --com 1=stdio";
  else
    line += "DORINFO1.DEF --node %N --com 1=stdio";
  return line + " --console unix:{run}/node%N.sock";
}

// ENiGMA½: DOOR32.SYS says comm type 2 and no handle in either mode, so the line is given.
std::string enigmaEntry(const Way& way, DropKind kind) {
  std::string line = "{door} --dropfile {dropFilePath} --com 1=";
  line += way.handOver == HandOver::DoorConnects ? "tcp-connect:127.0.0.1:{srvPort}" : "stdio";
  if (kind == DropKind::DoorSys)
    line += " --dropfile-name alias";
  return line + " --console unix:{run}/node{node}.sock";
}

const BbsMatrix kBbses[] = {
    {Bbs::Synchronet,
     "Synchronet",
     {{"Socket", HandOver::PassthruSocket, HangUp::HupTermKill, Outgoing::EscapeIac, 7, 2, 7},
      {"Stdio", HandOver::RawPty, HangUp::HupTermKill, Outgoing::EscapeIac, -1, 0, -1}},
     {{"Door32", DropKind::Door32Sys},
      {"DoorSys", DropKind::DoorSys},
      {"DoorSysGap", DropKind::DoorSysGap},
      {"Dorinfo", DropKind::DorInfo},
      {"Dorinfo1", DropKind::DorInfo1}},
     synchronetEntry},
    {Bbs::Wwiv,
     "Wwiv",
     {{"Socket", HandOver::CallerSocket, HangUp::DoorSeesIt, Outgoing::EscapeIac, 5, 0, 5},
      {"Stdio", HandOver::CookedPty, HangUp::ClosePtyMaster, Outgoing::LfToCrLf, -1, 0, 5},
      {"ListenSocket", HandOver::DoorConnects, HangUp::Kill, Outgoing::EscapeIac, -1, 0, 5}},
     {{"Door32", DropKind::Door32Sys},
      {"DoorSys", DropKind::DoorSys},
      {"Dorinfo", DropKind::DorInfo}},
     wwivEntry},
    {Bbs::Mystic,
     "Mystic",
     {{"Stdio", HandOver::ShellPty, HangUp::ClosePtyMaster, Outgoing::EscapeIac, -1, 2, 1}},
     {{"Door32", DropKind::Door32Sys},
      {"DoorSys", DropKind::DoorSys},
      {"Dorinfo", DropKind::DorInfo}},
     mysticEntry},
    {Bbs::Enigma,
     "Enigma",
     {{"Socket", HandOver::DoorConnects, HangUp::Hup, Outgoing::EscapeIac, -1, 2, -1},
      {"Stdio", HandOver::CookedPty, HangUp::Hup, Outgoing::EscapeIac, -1, 2, -1}},
     {{"Door32", DropKind::Door32Sys},
      {"DoorSys", DropKind::DoorSys},
      {"Dorinfo", DropKind::DorInfo}},
     enigmaEntry},
};

// The minutes the status line shows: ENiGMA½ writes a fixed 546 (256 in DOOR.SYS).
std::string minutesShown(Bbs bbs, DropKind kind) {
  if (bbs != Bbs::Enigma)
    return "4[45]";
  return kind == DropKind::DoorSys ? "25[56]" : "54[56]";
}

// ENiGMA½'s DORINFO holds the alias's first word on both name lines.
std::string nameShown(Bbs bbs, DropKind kind) {
  return bbs == Bbs::Enigma && kind == DropKind::DorInfo ? "Night( Night)?" : "Night Owl Rider";
}

StandInRun runOf(const BbsMatrix& bbs, const Way& way, const Drop& drop, int node) {
  return {
      std::string(bbs.name) + way.name + drop.name + "Node" + std::to_string(node),
      {bbs.bbs, way.handOver, way.hangUp, way.outgoing, bbs.entry(way, drop.kind), way.descriptor},
      drop.kind,
      node,
      way.commType,
      way.handle,
      nameShown(bbs.bbs, drop.kind),
      minutesShown(bbs.bbs, drop.kind)};
}

// A caller on a UTF-8 terminal behind a BBS that passes the door's bytes through unchanged:
// the entry names ",auto" on the line the drop file gives.
StandInRun utf8Run(const BbsMatrix& bbs, int node) {
  StandInRun run = runOf(bbs, bbs.ways.front(), bbs.drops.front(), node);
  run.name = std::string(bbs.name) + "SocketDoor32Utf8CallerNode" + std::to_string(node);
  const std::string console = " --console";
  run.entry.commandLine.insert(run.entry.commandLine.find(console), " --com 1=dropfile,auto");
  run.utf8Caller = true;
  return run;
}

// Every BBS, every way it starts a native door, every drop file it writes, on nodes 3 and 12.
std::vector<StandInRun> everyRun() {
  std::vector<StandInRun> runs;
  for (const BbsMatrix& bbs : kBbses)
    for (const Way& way : bbs.ways)
      for (const Drop& drop : bbs.drops)
        for (const int node : {3, 12})
          runs.push_back(runOf(bbs, way, drop, node));
  runs.push_back(utf8Run(kBbses[0], 3));  // Synchronet's passthru socket
  runs.push_back(utf8Run(kBbses[1], 12)); // WWIV's own caller's socket
  return runs;
}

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
  ASSERT_TRUE(tmux->start("caller", 80, 25,
                          run.utf8Caller ? "telnet -8 127.0.0.1 " + std::to_string(port)
                                         : e2e::cp437TelnetCommand(port)));
  ASSERT_TRUE(bbs->answer());
  ASSERT_TRUE(bbs->startDoor(installed(run.entry), dropFile, run.node))
      << readFile(dir / "door.err");

  // The caller's name tag, as the drop file names the caller.
  // Matched past the box characters, which are the caller terminal's charset's business.
  EXPECT_TRUE(rowMatches("caller", 1, ".*>  " + run.shownName + " +~=CLR SCN"))
      << tmux->screen("caller") << readFile(dir / "door.err");
  if (run.utf8Caller) {
    // The divider and the banner's dots as Unicode, and the charset question answered.
    EXPECT_TRUE(e2e::waitUntil([&] {
      const std::string screen = tmux->screen("caller");
      return screen.find("\u2502") != std::string::npos &&
             screen.find("[\u00b7GM\u00b7]") != std::string::npos;
    })) << tmux->screen("caller");
    EXPECT_EQ(tmux->screen("caller").find("\u251c\u2310"), std::string::npos)
        << tmux->screen("caller");
  }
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
  // The pane's shell may have become telnet itself (no cp437term in between).
  const pid_t pane = tmux->panePid("caller");
  const std::vector<pid_t> telnet = e2e::commandName(pane) == "telnet"
                                        ? std::vector<pid_t>{pane}
                                        : e2e::descendantsNamed(pane, "telnet");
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

INSTANTIATE_TEST_SUITE_P(EachBbsEachHandOver, StandIn, ::testing::ValuesIn(everyRun()),
                         [](const ::testing::TestParamInfo<StandInRun>& info) {
                           return info.param.name;
                         });

} // namespace
