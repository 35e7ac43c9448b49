#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace pc {

// One open host file descriptor and the calls Dos makes on it. Every failure throws
// DosError with the failure number of its errno and the DOS name in the message.
class HostFile {
 public:
  HostFile() = default;
  // Opens `hostPath` with open(2) `flags` (O_CLOEXEC is added); a directory fails with 75.
  HostFile(const std::string& hostPath, int flags, std::string dosName);
  // Takes over a descriptor that is already open.
  static HostFile adopt(int fd, std::string dosName);
  ~HostFile();
  HostFile(HostFile&& other) noexcept;
  HostFile& operator=(HostFile&& other) noexcept;
  HostFile(const HostFile&) = delete;
  HostFile& operator=(const HostFile&) = delete;

  bool isOpen() const { return fd_ >= 0; }
  int descriptor() const { return fd_; }

  int64_t size() const;
  // Reads up to `count` bytes at the file position; 0 at the end.
  size_t readSome(char* into, size_t count);
  // `count` bytes at `offset`; what lies beyond the end reads as zero.
  std::string readAt(int64_t offset, size_t count) const;
  // All of `bytes` at the file position (or the end, with O_APPEND). The host takes a
  // regular file's write whole; a short write only continues where it stopped.
  void writeAll(std::string_view bytes);
  void writeAt(int64_t offset, std::string_view bytes);
  void setMode(uint32_t mode);
  void sync();

  // A byte-range lock on the open file description (F_OFD_*), so that it belongs to this
  // open and not to the process: two opens in one process exclude each other, as two DOS
  // programs would. `exclusive` asks for a write lock; lock() waits until it is granted.
  void lock(int64_t offset, int64_t length, bool exclusive);
  void unlock(int64_t offset, int64_t length);

  // Closes the descriptor; a failing close(2) throws (the descriptor is gone either way).
  void close();

 private:
  int fd_ = -1;
  std::string dosName_;
};

} // namespace pc
