#pragma once
// The real door started from a shell script in the BBS directory, as the end-to-end tests
// start it: the door leaves its pid in ../door.pid, the script leaves the exit status with
// `echo $? > FILE`, and the door's standard error goes to a file. Every wait is bounded.
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace e2e {

// The shell command that writes its pid to ../door.pid and becomes the door, with
// arguments (shell words) after the program's name.
std::string doorCommand(const std::string& arguments);

// The pid in a file that doorCommand wrote; 0 while there is none.
pid_t pidIn(const std::filesystem::path& file);

// The exit status a script wrote to a file; nothing while it has not.
std::optional<int> statusIn(const std::filesystem::path& file);

// The port of a listening line, from the door's "waits for a caller on port N" in the file
// that holds its standard error; 0 when the door has not said it within the bound.
uint16_t listeningPortIn(const std::filesystem::path& errors);

} // namespace e2e
