#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "fixture/BbsDescription.h"
#include "fixture/BbsWriter.h"
#include "fixture/HostFiles.h"
#include "sim/TempDrive.h"
#include "support/ChildProcess.h"
#include "support/DropFileText.h"
#include "support/Tmux.h"

// The real program run as a BBS runs it, in its own session (no terminal) in a BBS
// directory: what the sysop reads on standard error, the exit status, the files.

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A bound, not a delay: each case ends on its own within milliseconds; one that waits
// for a caller is a fault, and fails here instead of hanging the run.
constexpr auto kBound = std::chrono::seconds(10);

struct DoorRun {
  int status = -1; // -1: killed at the bound
  std::string errors;
};

DoorRun runDoor(const fs::path& dir, const std::vector<std::string>& args) {
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0)
    return {};
  const pid_t pid = fork();
  if (pid == 0) {
    e2e::detachFromTerminal();
    dup2(pipeFds[1], STDERR_FILENO);
    if (chdir(dir.c_str()) != 0)
      _exit(127);
    std::vector<std::string> words{GM_DT10_BINARY};
    words.insert(words.end(), args.begin(), args.end());
    execv(GM_DT10_BINARY, e2e::argvPointers(words).data());
    _exit(127);
  }
  close(pipeFds[1]);
  DoorRun run;
  const auto deadline = Clock::now() + kBound;
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    pollfd readable{pipeFds[0], POLLIN, 0};
    if (left.count() <= 0 || poll(&readable, 1, static_cast<int>(left.count())) == 0) {
      kill(pid, SIGKILL);
      break;
    }
    char buffer[512];
    const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
    if (n <= 0)
      break;
    run.errors.append(buffer, static_cast<size_t>(n));
  }
  close(pipeFds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  run.status = e2e::exitCodeOf(status).value_or(-1);
  return run;
}

// A caller on channel 1 (COM1), the sysop on channel 0; the main and node 1 lines as given.
std::string bbs(const std::string& main = "main port=uart channels=2",
                const std::string& node1 = "node 1 speed=38400 user=2") {
  return "sysop Jane Sysop\n" + main +
         "\n"
         "paths data=DATA\\ control=DATA\\\n"
         "channel 1 port=1 base=0x3F8 irq=4\n"
         "node 0 speed=0 user=1\n" +
         node1 +
         "\n"
         "user 1 name=\"Jane Sysop\"\n"
         "user 2 name=\"Carol Caller\"\n";
}
constexpr const char* kChatConfig = "9,7,U,1,5,N,1,9,U,5,A,U\r\n";
constexpr const char* kListening = "--com=1=tcp-listen:127.0.0.1:0";

struct EndCase {
  const char* name;
  std::string description;
  std::vector<std::string> args;
  int status;
  std::string errors; // a part of standard error; empty: standard error stays empty
  const char* chatConfig = kChatConfig; // nullptr: none
};

void PrintTo(const EndCase& c, std::ostream* out) { *out << c.name; }

class DoorEnds : public testing::TestWithParam<EndCase> {};

// None of these needs the caller's line before it ends, so none may answer (or wait for)
// a caller, and each says in one line what to change. (The FOSSIL check comes after the
// door's own driver has raised DTR once, so that case uses a line that does not wait.)
TEST_P(DoorEnds, SayWhatToFixAndAnswerNoCaller) {
  const EndCase& c = GetParam();
  sim::TempDrive dir;
  fixture::writeBbs(fixture::parseDescription(c.description), dir.path());
  if (c.chatConfig != nullptr)
    dir.writeFile("GM_DT10.cfg", c.chatConfig);
  std::vector<std::string> args{"--console", "none"};
  args.insert(args.end(), c.args.begin(), c.args.end());
  const DoorRun run = runDoor(dir.path(), args);
  EXPECT_EQ(run.status, c.status) << run.errors;
  EXPECT_EQ(run.errors.find("waits for a caller"), std::string::npos) << run.errors;
  if (c.errors.empty()) {
    EXPECT_EQ(run.errors, "");
  } else {
    EXPECT_NE(run.errors.find(c.errors), std::string::npos) << run.errors;
    if (c.status == 0) {
      EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << run.errors;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Process, DoorEnds,
    testing::Values(
        EndCase{"ChannelOutOfRange",
                bbs(),
                {kListening, "65"},
                0,
                "gm_dt10: channel 65 is out of range, so the door ended at once: give the "
                "node's number, 0 to 64"},
        EndCase{"ChannelBelowZero", bbs(), {kListening, "-1"}, 0, "channel -1 is out of range"},
        EndCase{"ChannelNotANumber",
                bbs(),
                {kListening, "abc"},
                0,
                "gm_dt10: the channel \"abc\" is not a number, so the door ran as channel 0, "
                "the local console"},
        EndCase{
            "NoChannelRecord", bbs(), {kListening, "5"}, 0, "error 68: channel 5 has no record: "},
        EndCase{"ChannelsCfgMissing",
                bbs() + "raw channels.cfg absent\n",
                {kListening, "1"},
                0,
                "channels.cfg holds no records (it was missing or empty; the door made it "
                "empty), so channel 1 has no record"},
        EndCase{"NodeWithoutCaller",
                bbs() + "channel 2 port=2 base=0x2F8 irq=3\n",
                {kListening, "2"},
                0,
                "error 68: node 2 has no caller: record 3 of "},
        EndCase{"PortWithoutLine",
                bbs(),
                {"--com=2=tcp-listen:127.0.0.1:0", "1"},
                0,
                "no UART or line at COM1, the channel's port: attach one with --com 1=LINE"},
        EndCase{"ChatConfigMissing",
                bbs(),
                {kListening, "1"},
                0,
                "GM_DT10.cfg could not be read",
                nullptr},
        EndCase{"ChatConfigWithLfLineEnds",
                bbs(),
                {kListening, "1"},
                0,
                "line 1 ends in LF alone, and the door reads the twelve items between commas "
                "or CR LF line ends",
                "9\n7\nU\n1\n5\nN\n1\n9\nU\n5\nA\nU\n"},
        EndCase{"UserFileMissing",
                bbs() + "raw userfile.dat absent\n",
                {"--com=1=stdio", "1"},
                0,
                "userfile.dat holds no user records"},
        EndCase{"ControlDatMissing",
                bbs() + "raw control.dat absent\n",
                {"--com=1=stdio", "1"},
                0,
                "record 2 of"},
        EndCase{"UserBeyondTheFile",
                bbs("main port=uart channels=2", "node 1 speed=38400 user=7"),
                {"--com=1=stdio", "1"},
                0,
                "names user 7, but"},
        EndCase{"NoFossil",
                bbs("main port=fossil channels=2"),
                {"--com=1=stdio", "--driver=none", "1"},
                0,
                "none answered on COM1"},
        // As the README says: a bad option ends with 2, a line that cannot be opened with 1.
        EndCase{"BadOption", bbs(), {"--colour", "x", "1"}, 2, "unknown setting"},
        EndCase{"ComWithoutBaseAndIrq",
                bbs(),
                {"--com=5=tcp-listen:127.0.0.1:0", "1"},
                2,
                "COM5 needs base= and irq="},
        EndCase{"TranscriptDirectoryMissing",
                bbs(),
                {"--transcript=chats", kListening, "1"},
                2,
                "the transcript directory chats does not exist: make it"},
        EndCase{"ConsoleDirectoriesMissing",
                bbs(),
                {"--console=unix:run/gm/node%n.sock", kListening, "1"},
                2,
                "run and run/gm are missing, and the door makes only the last"},
        EndCase{"DriveDirectoryMissing",
                bbs(),
                {"--drive=D=/nonexistent/bbs", kListening, "1"},
                2,
                "drive D=/nonexistent/bbs: no such directory"},
        EndCase{"LineCannotOpen",
                bbs(),
                {"--com=1=serial:/nonexistent/tty", "1"},
                1,
                "/nonexistent/tty"}),
    [](const testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

// A transcript directory others may write in is refused before any caller is answered.
TEST(DoorTranscript, ADirectoryOthersMayWriteInIsRefusedAtStart) {
  sim::TempDrive dir;
  fixture::writeBbs(fixture::parseDescription(bbs()), dir.path());
  dir.writeFile("GM_DT10.cfg", kChatConfig);
  const fs::path chats = fs::path(dir.path()) / "chats";
  fs::create_directory(chats);
  fs::permissions(chats, fs::perms::all);
  const DoorRun run =
      runDoor(dir.path(), {"--console", "none", "--transcript", chats.string(), kListening, "1"});
  EXPECT_EQ(run.status, 2) << run.errors;
  EXPECT_EQ(run.errors, "gm_dt10: the transcript directory " + chats.string() +
                            " must belong to the door's user and be writable by no one else\n");
}

// The screens and bbs.log send the sysop to GM_DT10.ERR: that name reads the report too.
TEST(DoorErrorFile, TheNameTheScreensShowReachesTheReport) {
  sim::TempDrive dir;
  fixture::writeBbs(fixture::parseDescription(bbs()), dir.path());
  dir.writeFile("GM_DT10.cfg", kChatConfig);
  ASSERT_EQ(runDoor(dir.path(), {"--console", "none", "2"}).status, 0);
  const auto shown = fixture::readFileBytes(fs::path(dir.path()) / "GM_DT10.ERR");
  ASSERT_TRUE(shown.has_value());
  EXPECT_NE(shown->find("so that It can be fixed:  68\r\n"), std::string::npos);
  EXPECT_EQ(shown, fixture::readFileBytes(fs::path(dir.path()) / "GM_DT10.err"));
}

// A drop file's call: the door's own directory gets the link too, beside the report the
// door wrote through its private drive (no GM_DT10.cfg there makes one).
TEST(DoorErrorFile, TheNameTheScreensShowIsMadeInDropFileMode) {
  sim::TempDrive dir;
  dir.writeFile("DOOR32.SYS", dropfiletext::door32SysText({.commType = "0", .handle = "-1"}));
  const DoorRun run = runDoor(dir.path(), {"--console", "none", "--dropfile", "DOOR32.SYS"});
  ASSERT_EQ(run.status, 0) << run.errors;
  const auto shown = fixture::readFileBytes(fs::path(dir.path()) / "GM_DT10.ERR");
  ASSERT_TRUE(shown.has_value()) << run.errors;
  EXPECT_NE(shown->find("An error occured while reading the config file."), std::string::npos);
  EXPECT_EQ(shown, fixture::readFileBytes(fs::path(dir.path()) / "GM_DT10.err"));
}

} // namespace
