// The desk's access token: made anew at each start from the kernel's random source, kept
// in a file of mode 0600 beside the consoles' sockets (so the sysop's own user can read
// it again), and compared in constant time.
#pragma once
#include <string>
#include <string_view>

namespace lnx::desk {

inline constexpr const char* kTokenFileName = "desk.token";

// 32 random bytes as 64 hex digits. Throws std::runtime_error.
std::string makeToken();
// Replaces DIR/desk.token (mode 0600, no link followed); DIR must be the desk's user's
// and writable by no one else, as the doors' is. Throws std::runtime_error.
void writeTokenFile(const std::string& directory, const std::string& token);
bool tokenMatches(std::string_view given, std::string_view token);

} // namespace lnx::desk
