#pragma once
#include <string>
#include <string_view>

namespace sim {

// A fresh host directory to mount as a DOS drive, removed with all it holds when the
// drive goes away. Names are host paths relative to the drive's root.
class TempDrive {
 public:
  TempDrive();
  ~TempDrive();
  TempDrive(const TempDrive&) = delete;
  TempDrive& operator=(const TempDrive&) = delete;

  const std::string& path() const { return path_; }
  std::string hostPath(std::string_view name) const;
  void writeFile(std::string_view name, std::string_view bytes) const;
  // Throws std::runtime_error when the file cannot be read.
  std::string readFile(std::string_view name) const;
  bool exists(std::string_view name) const;
  void makeDirectory(std::string_view name) const;
  // Removes everything on the drive, keeping the drive: cheaper than a new one.
  void clear() const;

 private:
  std::string path_;
};

} // namespace sim
