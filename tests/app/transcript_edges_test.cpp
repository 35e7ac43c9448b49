// The transcript at its edges: a caller the door has no name for, a file that cannot take
// the whole line (a full disk) or a directory gone before the first line, each told of
// once; and the lines found in a real chat when a sysop rubs a line out to its start and
// types it again, or ends it with Enter and waits.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "app/sysop/ChatTranscript.h"
#include "app/sysop/PaneLineWatch.h"
#include "console/screen/ConsoleScreen.h"
#include "support/ChatScenario.h"
#include "support/Files.h"
#include "support/ScratchDir.h"

namespace {

namespace fs = std::filesystem;

class TranscriptEdges : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = testfiles::makeScratchDir("transcriptedges");
    ASSERT_FALSE(dir.empty());
  }
  void TearDown() override { testfiles::removeScratchDir(dir); }
  fs::path dir;
};

TEST_F(TranscriptEdges, ACallerWithoutANameIsTheCaller) {
  const lnx::CallInfo call{.known = true, .channel = 2, .callerName = ""};
  lnx::ChatTranscript transcript(dir.string(), [&] { return call; });
  transcript.addLine(lnx::PaneSide::Caller, "hi");
  transcript.addLine(lnx::PaneSide::Sysop, "hello");
  const std::string text = testfiles::readFile(transcript.path());
  EXPECT_NE(text.find("chat on node 2 with the caller, "), std::string::npos) << text;
  EXPECT_NE(text.find(" caller: hi\n"), std::string::npos) << text;
  EXPECT_NE(text.find(" sysop: hello\n"), std::string::npos) << text;
}

TEST_F(TranscriptEdges, AFileThatCannotTakeTheLineIsToldOnce) {
  const lnx::CallInfo call{.known = true, .channel = 1, .callerName = "Casey"};
  lnx::ChatTranscript transcript(dir.string(), [&] { return call; });
  transcript.addLine(lnx::PaneSide::Caller, std::string(400, 'a'));
  // A full disk, as a file size limit gives it (EFBIG once a file is at the limit); the
  // limit is past what is said on stderr, which a test keeps in a file too.
  const auto previous = signal(SIGXFSZ, SIG_IGN);
  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
  rlimit limit = before;
  limit.rlim_cur = static_cast<rlim_t>(fs::file_size(transcript.path()) + 10);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  testing::internal::CaptureStderr();
  transcript.addLine(lnx::PaneSide::Sysop, std::string(400, 'x'));
  transcript.addLine(lnx::PaneSide::Sysop, std::string(400, 'y'));
  const std::string said = testing::internal::GetCapturedStderr();
  setrlimit(RLIMIT_FSIZE, &before);
  signal(SIGXFSZ, previous);
  EXPECT_NE(said.find("has stopped: a line could not be written"), std::string::npos) << said;
  EXPECT_EQ(said.find("has stopped"), said.rfind("has stopped")) << "told once: " << said;
}

TEST_F(TranscriptEdges, ADirectoryGoneBeforeTheFirstLineIsToldOnce) {
  const fs::path chats = dir / "chats";
  fs::create_directory(chats);
  const lnx::CallInfo call{.known = true, .channel = 1, .callerName = "Casey"};
  lnx::ChatTranscript transcript(chats.string(), [&] { return call; });
  fs::remove(chats);
  testing::internal::CaptureStderr();
  for (const char* line : {"one", "two", "three"})
    transcript.addLine(lnx::PaneSide::Caller, line);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("no transcript"), std::string::npos) << said;
  EXPECT_EQ(said.find("no transcript"), said.rfind("no transcript")) << "told once: " << said;
}

// The sysop's lines of a chat on the simulated PC, each with whether it came only when
// the chat ended.
std::vector<std::pair<std::string, bool>> sysopLinesOf(const std::string& keys) {
  scenario::ChatScenario chat({.commandTail = "1"});
  lnx::ConsoleScreen screen;
  bool chatEnded = false;
  std::vector<std::pair<std::string, bool>> lines;
  lnx::PaneLineWatch watch([&](lnx::PaneSide side, const std::string& text) {
    if (side == lnx::PaneSide::Sysop)
      lines.emplace_back(text, chatEnded);
  });
  chat.sim.machine.console.setObserver([&](std::string_view bytes) {
    if (bytes == "\x1b") {
      chatEnded = true;
      watch.endChat(screen);
    }
    watch.beforeWrite(screen, bytes);
    screen.write(bytes);
  });
  chat.type(keys);
  EXPECT_EQ(chat.run(), 0);
  return lines;
}

TEST(TranscriptLines, WhatTheSysopsPaneFinishes) {
  using Lines = std::vector<std::pair<std::string, bool>>;
  const struct {
    const char* name;
    std::string keys;
    Lines lines;
  } rows[] = {
      {"a line rubbed out to its start and typed again", "abc\b\b\bxyz\r", {{"xyz", false}}},
      {"a line ended with Enter, then nothing", "hello\r", {{"hello", false}}},
  };
  for (const auto& row : rows)
    EXPECT_EQ(sysopLinesOf(row.keys), row.lines) << row.name;
}

} // namespace
