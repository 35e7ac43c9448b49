// End to end on the kernel's real 8250 driver: the door runs inside a small QEMU guest on
// its ttyS1, whose far side is a Unix socket here, the caller. The guest's modem lines are
// real: QEMU shows CTS, DSR and DCD up while the socket is attached and drops them when the
// line is moved onto a host pty (the caller hangs up), and the 8250's loopback mode shows
// what the UART drives on DTR. A watcher in the guest (tools/guest/modem_lines.cpp) prints
// the lines on the guest's console whenever they change. Skipped without Debian's QEMU,
// kernel, static busybox and cpio (tools/install-packages installs them).
#include <gtest/gtest.h>

#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>

#include "fixture/DemoBbs.h"
#include "support/Files.h"
#include "support/LinePeer.h"
#include "support/QemuGuest.h"
#include "support/ScratchDir.h"
#include "support/Tmux.h"
#include "support/VtScreen.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using guest::GuestStream;
using guest::QemuGuest;
using testfiles::readFile;

// Bounds of the waits: booting under TCG takes seconds, more on a loaded machine.
constexpr guest::Millis kBoot = 120s;
constexpr guest::Millis kStep = 30s;

// The last thing the chat screen sends: the name line's clear hint, then the cursor parked
// in the sysop's pane.
const std::string kScreenDrawn = "=CLR SCN\x1b[2;1H";

// The text a stream shows once its escape sequences (CSI and two-byte ones) are taken out.
std::string withoutEscapes(const std::string& bytes) {
  return std::regex_replace(bytes, std::regex("\x1b(\\[[0-9;?]*[ -/]*[@-~]|[^\\[])"), "");
}

// The files a program needs from the host's file system: its shared libraries and loader,
// as ldd names them.
std::vector<fs::path> librariesOf(const std::string& program) {
  const e2e::ProgramResult ldd = e2e::runProgram({"ldd", program});
  std::vector<fs::path> result;
  std::istringstream lines(ldd.output);
  std::string line;
  const std::regex path("(/[^ ]+) \\(0x");
  while (std::getline(lines, line)) {
    std::smatch found;
    if (std::regex_search(line, found, path))
      result.emplace_back(found[1].str());
  }
  return result;
}

class EndToEndSerialGuest : public ::testing::Test {
 protected:
  void SetUp() override {
    const guest::GuestBuild build = guest::buildGuest(MAKE_SERIAL_GUEST_SCRIPT, SERIAL_GUEST_DIR);
    if (!build.missing.empty())
      GTEST_SKIP() << "no QEMU guest: " << build.missing;
    ASSERT_TRUE(build.built) << build.error;
    dir = testfiles::makeScratchDir("guest");
    ASSERT_FALSE(dir.empty());
    share = dir / "share";
    fs::create_directories(share / "lib");
    // The door as built here, dynamically linked: its libraries travel with it.
    for (const std::string program : {GM_DT10_BINARY, GUEST_MODEM_LINES_BINARY}) {
      fs::copy_file(program, share / fs::path(program).filename());
      for (const fs::path& library : librariesOf(program)) {
        if (library.filename().string().rfind("ld-linux", 0) == 0)
          loader = library;
        fs::copy_file(library, share / "lib" / library.filename(), fs::copy_options::skip_existing);
      }
    }
    ASSERT_FALSE(loader.empty()) << "ldd named no loader for " << GM_DT10_BINARY;
    fixture::writeDemoBbs(share / "bbs", false);
    guest.emplace(SERIAL_GUEST_DIR, dir, share);
  }

  void TearDown() override {
    guest.reset();
    testfiles::removeScratchDir(dir);
  }

  // Boots the guest, which runs the script after the common set-up: the host's loader
  // and libraries for the door, the kernel's messages kept off the console from here on,
  // and ttyS1 raw with CLOCAL and without HUPCL, so that only the door moves DTR.
  void boot(const std::string& script) {
    std::ofstream run(share / "run");
    run << "mkdir -p " << loader.parent_path().string() << "\n"
        << "ln -s /share/lib/" << loader.filename().string() << " " << loader.string() << "\n"
        << "export LD_LIBRARY_PATH=/share/lib\n"
        << "echo 1 > /proc/sys/kernel/printk\n"
        << "stty -F /dev/ttyS1 raw -echo clocal -hupcl\n"
        << "cd /share/bbs\n"
        << script;
    run.close();
    const std::string failed = guest->start(kBoot);
    ASSERT_EQ(failed, "");
  }

  // Waits for the console to show text; on failure the assertion shows the console.
  ::testing::AssertionResult consoleShows(const std::string& text, guest::Millis bound = kStep) {
    if (guest->console().waitFor(text, bound))
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "the guest's console never showed \"" << text << "\"; it showed:\n"
           << withoutEscapes(guest->console().received()) << "\nQEMU: " << guest->output();
  }

  // The chat screen as the caller sees it, once the door has drawn all of it.
  void expectChatScreenReachesTheCaller() {
    ASSERT_TRUE(guest->line().waitFor(kScreenDrawn, kBoot))
        << "caller got: " << withoutEscapes(guest->line().received())
        << "\nconsole: " << withoutEscapes(guest->console().received());
    scenario::VtScreen screen;
    screen.feed(guest->line().received());
    EXPECT_NE(screen.text(1).find("Carol Caller"), std::string::npos) << screen.text(1);
    EXPECT_NE(screen.text(24).find("DuPlExTaLk BY QuIlLoN DrAkE"), std::string::npos)
        << screen.text(24);
    EXPECT_EQ(screen.text(2), std::string(39, ' ') + "│"); // both panes empty
  }

  fs::path dir;
  fs::path share;
  fs::path loader;
  std::optional<QemuGuest> guest;
};

// The caller's side of a host pty: where the line goes when the caller hangs up.
struct HostPty {
  HostPty() {
    char path[64];
    if (openpty(&master, &slave, path, nullptr, nullptr) == 0)
      name = path;
  }
  ~HostPty() {
    if (master >= 0)
      close(master);
    if (slave >= 0)
      close(slave);
  }
  int master = -1;
  int slave = -1;
  std::string name;
};

TEST_F(EndToEndSerialGuest, CallerChatsThenHangsUpAndTheDoorTakesItAsLostCarrier) {
  ASSERT_NO_FATAL_FAILURE(
      boot("/share/guest_modem_lines /dev/ttyS1 &\n"
           "watcher=$!\n"
           "stty -F /dev/hvc0 rows 25 cols 80\n"
           "/share/gm_dt10 --com 1=serial:/dev/ttyS1 1 </dev/hvc0 >/dev/hvc0 2>/share/door.err\n"
           "echo \"@@ door-exit $?\"\n"
           "kill $watcher\n"
           "wait $watcher\n"));

  // The chat screen reaches the caller, and the caller's letters come back in the
  // caller's pane, on both screens.
  ASSERT_NO_FATAL_FAILURE(expectChatScreenReachesTheCaller());
  ASSERT_TRUE(consoleShows("lines: DTR=1 RTS=1 CTS=1 DSR=1 DCD=1"));
  guest->line().send("hello");
  ASSERT_TRUE(e2e::waitUntil(
      [&] {
        guest->line().takeWaiting();
        scenario::VtScreen screen;
        screen.feed(guest->line().received());
        return screen.text(2, 41) == "hello";
      },
      kStep))
      << withoutEscapes(guest->line().received());
  ASSERT_TRUE(e2e::waitUntil(
      [&] {
        // The console draws in frames of changes, so the letters may come in pieces:
        // read its screen, not its stream.
        guest->sysop().takeWaiting();
        scenario::VtScreen screen;
        screen.feedUtf8(guest->sysop().received());
        return screen.text(2, 41) == "hello";
      },
      kStep))
      << withoutEscapes(guest->sysop().received());

  // The caller hangs up: the line moves onto a host pty, which has no modem lines, so
  // the guest's 8250 sees CTS, DSR and DCD fall, and the socket is closed.
  HostPty pty;
  ASSERT_FALSE(pty.name.empty());
  const std::string changed =
      guest->qmp("{\"execute\":\"chardev-change\",\"arguments\":{\"id\":\"line\",\"backend\":"
                 "{\"type\":\"serial\",\"data\":{\"device\":\"" +
                 pty.name + "\"}}}}");
  ASSERT_NE(changed.find("\"return\""), std::string::npos) << changed;
  EXPECT_TRUE(guest->line().waitForEnd(kStep));
  ASSERT_TRUE(consoleShows("lines: DTR=1 RTS=1 CTS=0 DSR=0 DCD=0"));

  // The sysop types on and presses ESC. The door finds the carrier gone at its first
  // write: it drops DTR, writes nothing to either side from then on, and ends as usual.
  const std::size_t sysopBefore = guest->sysop().received().size();
  guest->sysop().send("xyzzy\x1b");
  EXPECT_TRUE(consoleShows("lines: DTR=0 RTS=1 CTS=0 DSR=0 DCD=0"));
  ASSERT_TRUE(consoleShows("@@ door-exit 0"));
  guest->sysop().takeWaiting();
  const std::string sysopAfter = withoutEscapes(guest->sysop().received().substr(sysopBefore));
  EXPECT_EQ(sysopAfter.find_first_of("xyz"), std::string::npos) << sysopAfter;
  EXPECT_EQ(sysopAfter.find("DuPlExTaLk."), std::string::npos) << sysopAfter;
  // Nothing reached the pty: the closing line is not sent to a caller who has gone.
  EXPECT_EQ(linetest::readSome(pty.master, 0), "");

  EXPECT_TRUE(consoleShows("guest: powering off"));
  EXPECT_TRUE(guest->waitForExit(kStep));
  EXPECT_PRED1(e2e::isShortChatMinutes, readFile(share / "bbs" / "GM_DT10.TMP"));
  EXPECT_EQ(readFile(share / "door.err"), "");
  EXPECT_FALSE(fs::exists(share / "bbs" / "GM_DT10.err"));
}

TEST_F(EndToEndSerialGuest, DoorsOwnHangUpDropsDtrOnTheWire) {
  ASSERT_NO_FATAL_FAILURE(
      boot("/share/gm_dt10 --console none --com 1=serial:/dev/ttyS1 1 </dev/null >/dev/null "
           "2>/share/door.err &\n"
           "door=$!\n"
           "read -r step\n" // the caller has the whole screen: the door is idle
           "/share/guest_modem_lines /dev/ttyS1 loop &\n"
           "watcher=$!\n"
           "read -r step\n" // the lines in loopback have been seen
           "kill -TERM $door\n"
           "wait $door\n"
           "echo \"@@ door-exit $?\"\n"
           "kill $watcher\n"
           "wait $watcher\n"));
  ASSERT_NO_FATAL_FAILURE(expectChatScreenReachesTheCaller());

  // In loopback the UART's inputs are its own outputs: DSR is DTR, CTS is RTS, DCD is
  // OUT2 (which the driver keeps up for the interrupt line).
  guest->console().send("loop\n");
  ASSERT_TRUE(consoleShows("lines: DTR=1 RTS=1 CTS=1 DSR=1 DCD=1 RI=0"));

  // Told to stop, the door hangs the caller up: DTR and RTS fall on the UART itself, while
  // the watcher still holds the port open, so no close of the port did it.
  guest->console().send("stop\n");
  EXPECT_TRUE(consoleShows("lines: DTR=0 RTS=0 CTS=0 DSR=0 DCD=1 RI=0"));
  ASSERT_TRUE(consoleShows("@@ door-exit 0"));
  EXPECT_TRUE(consoleShows("guest: powering off"));
  EXPECT_TRUE(guest->waitForExit(kStep));
  EXPECT_PRED1(e2e::isShortChatMinutes, readFile(share / "bbs" / "GM_DT10.TMP"));
  EXPECT_EQ(readFile(share / "door.err"), "");
}

} // namespace
