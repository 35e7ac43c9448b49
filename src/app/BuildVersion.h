#pragma once
// The door's version as the build found it (cmake/GmVersion.cmake writes the definition
// into the build directory).

namespace app {

const char* buildVersion();

} // namespace app
