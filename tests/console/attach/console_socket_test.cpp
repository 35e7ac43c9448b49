// The console socket's directory reached without following a link another user owns: such
// a link could be turned to a directory of theirs between the door's check and its bind.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "console/attach/ConsoleSocket.h"
#include "support/ScratchDir.h"

namespace {

namespace fs = std::filesystem;

constexpr uid_t kOtherUser = 65534; // nobody

TEST(ConsoleSocketDirectory, ALinkAnotherUserOwnsIsNotFollowed) {
  const struct {
    const char* name;
    const char* link;    // made in the scratch directory to "real"; empty: none
    bool othersLink;     // owned by another user (needs root to make)
    const char* socket;  // below the scratch directory
    const char* refused; // part of the message; empty: served
  } rows[] = {
      {"own directory", "", false, "real/node1.sock", ""},
      {"own link", "mine", false, "mine/node1.sock", ""},
      {"another user's link", "theirs", true, "theirs/node1.sock", "a link another user owns"},
      {"another user's link further up", "theirs", true, "theirs/sub/node1.sock",
       "a link another user owns"},
      {"a file on the way", "", false, "real/file/node1.sock", "is not a directory"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const fs::path dir = testfiles::makeScratchDir("console_dir");
    ASSERT_FALSE(dir.empty());
    fs::create_directory(dir / "real");
    fs::permissions(dir / "real", fs::perms::owner_all);
    fs::create_directory(dir / "real" / "sub");
    fs::permissions(dir / "real" / "sub", fs::perms::owner_all);
    close(creat((dir / "real" / "file").c_str(), 0600));
    if (*row.link != '\0') {
      fs::create_symlink(dir / "real", dir / row.link);
      if (row.othersLink && lchown((dir / row.link).c_str(), kOtherUser, kOtherUser) != 0) {
        testfiles::removeScratchDir(dir);
        GTEST_SKIP() << "only root can give a link to another user";
      }
    }
    const fs::path path = dir / row.socket;
    try {
      lnx::ConsoleSocket socket(path.string());
      EXPECT_STREQ(row.refused, "");
      EXPECT_TRUE(fs::is_socket(path));
    } catch (const std::runtime_error& refused) {
      EXPECT_STRNE(row.refused, "") << refused.what();
      EXPECT_NE(std::string(refused.what()).find(row.refused), std::string::npos) << refused.what();
    }
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "real" / "node1.sock")));
    testfiles::removeScratchDir(dir);
  }
}

} // namespace
