// The page's files, built into the program (web/, turned into DeskAssetData.h by CMake):
// the installed desk needs no folder of its own.
#pragma once
#include <string>
#include <string_view>

namespace lnx::desk {

struct Asset {
  const char* type;
  std::string_view body;
};

// The file served at a path ("/" is the page), or nothing.
const Asset* assetAt(const std::string& path);

} // namespace lnx::desk
