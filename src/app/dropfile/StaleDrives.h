// The private drives doors left behind in the temporary directory when they were killed
// (a BBS's SIGKILL after its hang-up grace): each drive records its door's process in a
// file of its own, and a door starting removes the drives whose door is gone.
#pragma once
#include <string>

namespace entry {

// A drive's name in the temporary directory, mkdtemp's pattern.
inline constexpr const char* kDrivePattern = "gm_dt10_host_XXXXXX";
// The file on a drive naming its door's process; no DOS name, so the door never sees it.
inline constexpr const char* kDriveOwnerFile = ".owner";

// Records this process as the owner of the drive (a directory just made).
void recordDriveOwner(const std::string& drive);

// Removes from `directory` every drive whose owner is known to be gone: only directories
// of the door's user named as drives are, never through a link, and a drive's tree is
// removed without following the links on it (they lead to the door's own files). A drive
// with no record, or whose owner cannot be told, is left.
void removeStaleDrives(const std::string& directory);

} // namespace entry
