// A console socket a killed door left: the next door on the same path replaces it by the
// record of its owner, and believes a record of a door still running without asking it.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "console/attach/ConsoleSocket.h"
#include "linux/os/ProcessOwner.h"
#include "support/Files.h"
#include "support/KilledChild.h"
#include "support/ScratchDir.h"

namespace {

namespace fs = std::filesystem;

// A socket at the path nobody listens on, as a killed door's is.
void leaveDeadSocket(const fs::path& path) {
  const int fd = socket(AF_UNIX, SOCK_SEQPACKET, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  close(fd);
}

TEST(ConsoleSocketOwner, AKilledDoorsSocketGoesAndALiveDoorsIsKept) {
  if (lnx::ownerRecordOfThisProcess().empty())
    GTEST_SKIP() << "no /proc to tell processes by";
  const fs::path dir = testfiles::makeScratchDir("console_owner");
  ASSERT_FALSE(dir.empty());
  const fs::path path = dir / "node3.sock";
  const fs::path record = dir / ".node3.sock.owner";
  ASSERT_EQ(testdoor::madeByAKilledChild([&] {
              new lnx::ConsoleSocket(path.string()); // held until the SIGKILL
              return path.string();
            }),
            path.string());
  ASSERT_TRUE(fs::is_socket(path));
  const std::string killedRecord = testfiles::readFile(record);
  EXPECT_EQ(lnx::ownerStateOf(killedRecord), lnx::OwnerState::Gone);
  {
    const lnx::ConsoleSocket next(path.string());
    EXPECT_EQ(testfiles::readFile(record), lnx::ownerRecordOfThisProcess());
  }
  EXPECT_FALSE(fs::exists(path));
  EXPECT_FALSE(fs::exists(record));

  const struct {
    const char* name;
    std::string record; // empty: none
    bool served;
  } rows[] = {
      {"the killed door's record", killedRecord, true},
      {"no record, nobody answers", "", true},
      {"a record of a door still running", lnx::ownerRecordOfThisProcess(), false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    leaveDeadSocket(path);
    if (!row.record.empty())
      std::ofstream(record) << row.record;
    try {
      const lnx::ConsoleSocket socket(path.string());
      EXPECT_TRUE(row.served);
    } catch (const std::runtime_error& refused) {
      EXPECT_FALSE(row.served) << refused.what();
      EXPECT_NE(std::string(refused.what()).find("another door"), std::string::npos)
          << refused.what();
    }
    fs::remove(path);
    fs::remove(record);
  }
  // A record left with no socket, its door gone, goes with the next door's start.
  std::ofstream(record) << killedRecord;
  { const lnx::ConsoleSocket socket(path.string()); }
  EXPECT_FALSE(fs::exists(record));
  testfiles::removeScratchDir(dir);
}

} // namespace
