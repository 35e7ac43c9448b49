#pragma once
// A directory of a test's own below the system's temporary one, so that tests run side by
// side; removed by the test only once nothing it started still writes there.
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace testfiles {

// A new directory "gm_dt10_<name>_XXXXXX"; empty when none could be made.
inline std::filesystem::path makeScratchDir(const std::string& name) {
  std::string pattern =
      (std::filesystem::temp_directory_path() / ("gm_dt10_" + name + "_XXXXXX")).string();
  if (mkdtemp(pattern.data()) == nullptr)
    return {};
  return pattern;
}

// The directory with all it holds; nothing for an empty path (a set-up that never made one).
inline void removeScratchDir(const std::filesystem::path& dir) {
  if (dir.empty())
    return;
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
}

} // namespace testfiles
