#include <gtest/gtest.h>

#include <filesystem>

#include "fixture/HostFiles.h"

namespace {

namespace fs = std::filesystem;

// A directory text is split as the door splits DOS paths, at "\" and "/" alike, so that a
// "/" never turns a part into a host path outside the BBS directory.
TEST(FixturePaths, SlashesStayUnderTheBbsDirectory) {
  const fs::path dir = "/nonexistent-bbs";
  EXPECT_EQ(fixture::hostDirectory(dir, "\\/etc/x\\"), dir / "etc" / "x");
  EXPECT_EQ(fixture::hostDirectory(dir, "C:/DATA/"), dir / "DATA");
  EXPECT_THROW(fixture::hostDirectory(dir, "A/../../B"), fixture::FixtureError);
}

} // namespace
