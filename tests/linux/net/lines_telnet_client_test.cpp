// The telnet line against a real client (inetutils telnet), on loopback.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/timerfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include "linux/port/OpenLine.h"
#include "linux/net/TelnetLine.h"
#include "support/LinePeer.h"

extern char** environ;

namespace {

constexpr const char* kTelnet = "/usr/bin/telnet";

// A descriptor that becomes readable after seconds: the bound on waits for the client.
int deadline(int seconds) {
  int fd = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC);
  itimerspec when{};
  when.it_value.tv_sec = seconds;
  timerfd_settime(fd, 0, &when, nullptr);
  return fd;
}

struct TelnetClient {
  pid_t pid = -1;
  int input = -1;  // the client's stdin
  int output = -1; // its stdout and stderr

  void start(uint16_t port) {
    int in[2], out[2];
    ASSERT_EQ(pipe2(in, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
    std::string portText = std::to_string(port);
    char* argv[] = {const_cast<char*>(kTelnet), const_cast<char*>("-8"),
                    const_cast<char*>("127.0.0.1"), portText.data(), nullptr};
    ASSERT_EQ(posix_spawn(&pid, kTelnet, &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    input = in[1];
    output = out[0];
  }

  // Reads the client's screen until it shows text, within the bound.
  bool shows(const std::string& text, std::string& screen) {
    while (screen.find(text) == std::string::npos) {
      std::string more = linetest::readSome(output);
      if (more.empty()) {
        return false;
      }
      screen += more;
    }
    return true;
  }

  ~TelnetClient() {
    if (input >= 0) {
      close(input);
    }
    if (pid > 0) {
      // Gone by itself after the hang-up: the end of its output shows it (bounded).
      while (!linetest::readSome(output).empty()) {
      }
      if (waitpid(pid, nullptr, WNOHANG) == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
      }
    }
    if (output >= 0) {
      close(output);
    }
  }
};

TEST(TelnetLineClient, RealClientGoesToCharacterModeAndBinary) {
  if (access(kTelnet, X_OK) != 0) {
    GTEST_SKIP() << "no telnet client";
  }
  TelnetClient client;
  int bound = deadline(10);
  lnx::LineHooks hooks;
  hooks.interruptFd = bound;
  hooks.listening = [&client](uint16_t port) { client.start(port); };
  std::unique_ptr<lnx::LinuxLine> opened =
      lnx::openLine(lnx::parseLineSetting("telnet-listen:127.0.0.1:0,rawkeys"), hooks);
  auto& line = dynamic_cast<lnx::TelnetLine&>(*opened);

  // Pump the line until the client has agreed to our echo and to binary both ways.
  auto agreed = [&line] {
    const lnx::TelnetCodec& codec = line.codec();
    return codec.localEnabled(lnx::kTelnetOptEcho) && codec.localEnabled(lnx::kTelnetOptBinary) &&
           codec.remoteEnabled(lnx::kTelnetOptBinary) &&
           codec.remoteEnabled(lnx::kTelnetOptSuppressGoAhead);
  };
  while (!agreed() && lnx::waitOnLine(line, linetest::kWaitMs)) {
    EXPECT_EQ(line.receive(), std::nullopt); // negotiation only, no data yet
  }
  ASSERT_TRUE(agreed());

  line.send("door says \xff hi\r\n");
  line.flush();
  std::string screen;
  EXPECT_TRUE(client.shows("door says \xff hi", screen)) << screen;

  // Character mode: a keystroke goes out without a newline after it.
  linetest::writeAll(client.input, "k");
  EXPECT_EQ(linetest::receiveBytes(line, 1), "k");

  line.setModemControl(0);
  EXPECT_TRUE(client.shows("Connection closed", screen)) << screen;
  close(bound);
}

} // namespace
