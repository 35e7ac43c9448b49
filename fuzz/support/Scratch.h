#pragma once
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "Fail.h"

namespace fuzz {

// A directory of this fuzzer process's own under $TMPDIR, made on first use and removed
// with all it holds when the process ends normally.
inline const std::filesystem::path& scratchDirectory() {
  struct Made {
    std::filesystem::path path;
    Made() {
      const char* dir = std::getenv("TMPDIR");
      std::string pattern =
          std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/gm_dt10-fuzz-XXXXXX";
      std::vector<char> buffer(pattern.begin(), pattern.end());
      buffer.push_back('\0');
      if (::mkdtemp(buffer.data()) == nullptr)
        fail("cannot make a scratch directory");
      path = buffer.data();
    }
    ~Made() {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored); // does not follow the links in it
    }
  };
  static const Made made;
  return made.path;
}

// Removes everything inside `dir`, keeping `dir`.
inline void emptyDirectory(const std::filesystem::path& dir) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(dir, error))
    std::filesystem::remove_all(entry.path(), error);
}

} // namespace fuzz
