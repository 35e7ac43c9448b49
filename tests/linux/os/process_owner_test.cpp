// A process told apart from a later one given the same id: its record says Running only
// while that very process runs.
#include <gtest/gtest.h>

#include <unistd.h>

#include <sstream>
#include <string>

#include "linux/os/ProcessOwner.h"
#include "support/KilledChild.h"

namespace {

using lnx::OwnerState;

TEST(ProcessOwner, ARecordIsRunningOnlyWhileItsProcessRuns) {
  const std::string mine = lnx::ownerRecordOfThisProcess();
  if (mine.empty())
    GTEST_SKIP() << "no /proc to tell processes by";
  // The record is made inside a child that is then killed, so it is well formed but names a
  // process that has ended.
  const std::string killed =
      testdoor::madeByAKilledChild([] { return lnx::ownerRecordOfThisProcess(); });
  ASSERT_FALSE(killed.empty());
  // A record is three words: pid, start time and boot id. Splitting it lets the rows below change
  // one word and keep the others real.
  std::istringstream words(mine);
  std::string pid;
  std::string start;
  std::string boot;
  words >> pid >> start >> boot;
  // Gone means a readable record whose process no longer matches; Unknown means the text cannot
  // identify a process, as with pid 0.
  const struct {
    const char* name;
    std::string record;
    OwnerState state;
  } rows[] = {
      {"this process", mine, OwnerState::Running},
      {"a killed child", killed, OwnerState::Gone},
      {"this pid started at another time (a reused pid)", pid + " 1 " + boot, OwnerState::Gone},
      {"this process in another boot", pid + " " + start + " 00000000-0000-0000-0000-000000000000",
       OwnerState::Gone},
      {"no record", "", OwnerState::Unknown},
      {"not a record", "a link's target\n", OwnerState::Unknown},
      {"pid 0", "0 1 " + boot, OwnerState::Unknown},
  };
  for (const auto& row : rows)
    EXPECT_EQ(lnx::ownerStateOf(row.record), row.state) << row.name;
}

} // namespace
