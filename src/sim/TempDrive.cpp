/*
 * Keeps a uniquely named host directory for a test's DOS drive. The constructor creates it and
 * stores its path, every file operation joins a name to that path, and the destructor deletes the
 * tree. Failures to create, write or read throw, while clean-up ignores errors.
 */
#include "sim/TempDrive.h"

#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

namespace sim {
namespace {

std::string temporaryRoot() {
  const char* dir = std::getenv("TMPDIR");
  return (dir != nullptr && *dir != '\0') ? dir : "/tmp";
}

} // namespace

TempDrive::TempDrive() {
  std::string pattern = temporaryRoot() + "/gm_dt10-drive-XXXXXX";
  // mkdtemp replaces the X characters in place, so it needs a writable buffer ending in a zero
  // byte.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (::mkdtemp(buffer.data()) == nullptr) {
    throw std::runtime_error("mkdtemp " + pattern + ": " + std::strerror(errno));
  }
  path_ = buffer.data();
}

TempDrive::~TempDrive() {
  // Passing an error code keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored); // does not follow symbolic links
}

std::string TempDrive::hostPath(std::string_view name) const {
  return path_ + "/" + std::string(name);
}

void TempDrive::writeFile(std::string_view name, std::string_view bytes) const {
  std::ofstream out(hostPath(name), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    throw std::runtime_error("cannot write " + hostPath(name));
  }
}

std::string TempDrive::readFile(std::string_view name) const {
  std::ifstream in(hostPath(name), std::ios::binary);
  if (!in) {
    throw std::runtime_error("cannot read " + hostPath(name));
  }
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The link itself is examined, not its target, so a dangling symbolic link counts as existing.
bool TempDrive::exists(std::string_view name) const {
  std::error_code ignored;
  return std::filesystem::exists(std::filesystem::symlink_status(hostPath(name), ignored));
}

void TempDrive::clear() const {
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(path_, ignored))
    std::filesystem::remove_all(entry.path(), ignored);
}

// Missing parent directories are made too, and a directory already there is no error.
void TempDrive::makeDirectory(std::string_view name) const {
  std::filesystem::create_directories(hostPath(name));
}

} // namespace sim
