// `gm_dt10 desk [--port N] [--listen ADDRESS] [--cert FILE --key FILE] [DIR]`: where the
// doors serve their consoles (the `unix:` console path's directory) and where the page is
// served. Any address but loopback needs TLS (or a reverse proxy on loopback in front).
#pragma once
#include <string>
#include <vector>

namespace lnx::desk {

struct DeskOptions {
  std::string directory = "/run/gm_dt10";
  std::string address = "127.0.0.1";
  int port = 8024;
  std::string certificate; // PEM files; both or neither
  std::string key;
};

inline constexpr const char* kDeskUsage =
    "usage: gm_dt10 desk [--port N] [--listen ADDRESS] [--cert FILE --key FILE] [DIR]\n";

// Throws std::runtime_error saying what is wrong.
DeskOptions parseDeskOptions(const std::vector<std::string>& args);

} // namespace lnx::desk
