/*
 * Maps numbered DOS files onto host files. open() resolves a name, builds an OpenFile and stores
 * it in a slot of files_; later calls find it through file(), which throws when the number is not
 * open, and check the mode before touching the host. Output goes to a temporary file beside the
 * target, which changes when a close renames the temporary over it. Input passes through a
 * read-ahead buffer shared by atEnd() and readByte(), while record calls turn one-based record
 * numbers into byte offsets.
 */
#include "pc/Dos.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <limits>
#include <optional>
#include <utility>

#include "pc/DosError.h"
#include "pc/DosPath.h"
#include "pc/FailureNumber.h"
#include "pc/HostErrors.h"
#include "pc/HostFile.h"
#include "pc/ProgramEnd.h"

namespace pc {

// State behind one file number, from open() until a close moves it out of its slot. A console
// entry has no host file, so code that uses host must rule out console first.
struct OpenFile {
  OpenMode mode = OpenMode::Input;
  Share share = Share::Exclusive;
  std::string dosName;
  bool console = false;
  HostFile host;
  uint16_t recordLength = 0;
  bool writable = true; // a record file the host lets us only read is opened read-only
  // Output: written to a temporary file beside the target, renamed over it at close.
  std::string targetPath;
  std::string tempPath;
  // Set by write() when a host write throws, and not cleared again; finish() then discards the
  // temporary file instead of renaming it.
  bool writeFailed = false;
  // Input: bytes read ahead of the reader.
  std::string readAhead;
  size_t readPosition = 0;
};

namespace {

constexpr size_t kReadAheadBytes = 4096;

const char* modeName(OpenMode mode) {
  switch (mode) {
  case OpenMode::Input:
    return "input";
  case OpenMode::Output:
    return "output";
  case OpenMode::Append:
    return "append";
  case OpenMode::Random:
    return "random";
  }
  return "?";
}

[[noreturn]] void badMode(const OpenFile& file, std::string_view operation) {
  throw DosError(kBadFileMode, std::string(operation) + " " + file.dosName + ": opened for " +
                                   modeName(file.mode));
}

void requireMode(const OpenFile& file, OpenMode mode, std::string_view operation) {
  if (file.console || file.mode != mode) {
    badMode(file, operation);
  }
}

int32_t asDosLength(int64_t bytes, const std::string& dosName) {
  if (bytes > std::numeric_limits<int32_t>::max()) {
    throw DosError(kOverflow, "length of " + dosName + " does not fit in 32 bits");
  }
  return static_cast<int32_t>(bytes);
}

// Records count from 1: with a record length of 128, record 3 starts at (3 - 1) * 128 = 256.
// Numbers below 1 throw before they can give a negative offset, and the product is 64 bits wide
// because a high record number can pass the 32-bit range.
int64_t recordOffset(const OpenFile& file, int32_t recordNumber) {
  if (recordNumber < 1) {
    throw DosError(kBadRecordNumber,
                   "record " + std::to_string(recordNumber) + " of " + file.dosName);
  }
  return static_cast<int64_t>(recordNumber - 1) * file.recordLength;
}

void requireWritable(const OpenFile& file) {
  if (!file.writable) {
    throw hostError("write", file.dosName, EACCES);
  }
}

std::string directoryOf(const std::string& hostPath) {
  size_t slash = hostPath.rfind('/');
  return slash == std::string::npos ? "." : (slash == 0 ? "/" : hostPath.substr(0, slash));
}

std::string baseNameOf(const std::string& hostPath) {
  size_t slash = hostPath.rfind('/');
  return slash == std::string::npos ? hostPath : hostPath.substr(slash + 1);
}

// A file about to be replaced must be one the door could write in place: a directory is
// a path access error and a read-only file is permission denied, as in DOS, even though
// the rename at close would not need either.
void checkReplaceable(OpenFile& file) {
  struct stat info {};
  if (::stat(file.targetPath.c_str(), &info) != 0) {
    // A missing target is fine, as the rename will create it. Other failures are reported at open,
    // before the door has written anything.
    if (errno != ENOENT) {
      throw hostError("open", file.dosName, errno);
    }
    return;
  }
  if (S_ISDIR(info.st_mode)) {
    throw hostError("open", file.dosName, EISDIR);
  }
  if (::access(file.targetPath.c_str(), W_OK) != 0) {
    throw hostError("open", file.dosName, errno);
  }
}

// The process id at a fixed width: a name whose length never depends on the pid makes a
// run's work the same in every process, which the fuzz smoke's fixed results rely on.
std::string processTag() {
  char text[16];
  std::snprintf(text, sizeof text, "%010u", static_cast<unsigned>(::getpid()));
  return text;
}

// The temporary file sits in the target's own directory because rename() cannot cross file
// systems. For target /d/A.TXT, process 1234 and serial 1 its name is /d/.A.TXT.~0000001234.1.
void openReplacement(OpenFile& file) {
  checkReplaceable(file);
  std::string stem = directoryOf(file.targetPath) + "/." + baseNameOf(file.targetPath) + ".~" +
                     processTag() + ".";
  static unsigned serial = 0;
  int fd = -1;
  std::string candidate;
  for (int attempt = 0; fd < 0; ++attempt) {
    candidate = stem + std::to_string(++serial);
    // O_EXCL makes the open fail when the name exists, so a leftover file is not overwritten. A
    // clash tries the next serial until attempt has passed 100; other errors throw at once.
    fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && (errno != EEXIST || attempt > 100)) {
      throw hostError("open", file.dosName, errno);
    }
  }
  file.host = HostFile::adopt(fd, file.dosName);
  file.tempPath = candidate;
  // The rename replaces the old file together with its permission bits, so they are copied to the
  // new one here. The mask 07777 strips the file type from st_mode.
  struct stat old {};
  if (::stat(file.targetPath.c_str(), &old) == 0) {
    file.host.setMode(old.st_mode & 07777);
  }
}

void openRecordFile(OpenFile& file, const std::string& hostPath) {
  // A zero length would put each record at offset 0 and make recordCount() divide by zero.
  if (file.recordLength == 0) {
    throw DosError(kIllegalFunctionCall, "open " + file.dosName + ": record length 0");
  }
  try {
    file.host = HostFile(hostPath, O_RDWR | O_CREAT, file.dosName);
  } catch (const DosError& error) {
    // A host file we may read but not write (read-only attribute, read-only mount) still
    // opens, as DOS opens a read-only file for shared reading; a write then fails with 70.
    if (error.number() != kPermissionDenied || ::access(hostPath.c_str(), R_OK) != 0) {
      throw;
    }
    file.host = HostFile(hostPath, O_RDONLY, file.dosName);
    file.writable = false;
  }
}

void openHostFile(OpenFile& file, const std::string& hostPath) {
  switch (file.mode) {
  case OpenMode::Input:
    file.host = HostFile(hostPath, O_RDONLY, file.dosName);
    break;
  case OpenMode::Output:
    file.targetPath = hostPath;
    openReplacement(file);
    break;
  case OpenMode::Append:
    file.host = HostFile(hostPath, O_WRONLY | O_APPEND | O_CREAT, file.dosName);
    break;
  case OpenMode::Random:
    openRecordFile(file, hostPath);
    break;
  }
}

// Close errors are swallowed because the contents are being thrown away, and because the
// destructor calls this. The unlink follows even a failed close, or the temporary file would stay
// behind.
void dropReplacement(OpenFile& file) {
  try {
    file.host.close();
  } catch (const DosError&) {
  }
  ::unlink(file.tempPath.c_str());
}

// The order matters: data is synced and the file closed before the rename, so an error that shows
// up late still leaves the old target in place. After a DosError the temporary file is removed and
// the same error goes on to the caller.
void commitReplacement(OpenFile& file) {
  try {
    file.host.sync();
    file.host.close();
    if (::rename(file.tempPath.c_str(), file.targetPath.c_str()) != 0) {
      throw hostError("replace", file.dosName, errno);
    }
  } catch (const DosError&) {
    dropReplacement(file);
    throw;
  }
}

void finish(OpenFile& file) {
  if (file.console) {
    return;
  }
  if (file.mode != OpenMode::Output) {
    file.host.close();
  } else if (file.writeFailed) {
    dropReplacement(file); // the old file stays as it was
  } else {
    commitReplacement(file);
  }
}

// Returns true while a byte waits at readPosition. A used-up buffer is grown to 4096 bytes so that
// readSome() has room, then cut to the count it returned; a count of 0 leaves it empty, which
// means end of file.
bool fillReadAhead(OpenFile& file) {
  if (file.readPosition < file.readAhead.size()) {
    return true;
  }
  file.readAhead.resize(kReadAheadBytes);
  file.readAhead.resize(file.host.readSome(file.readAhead.data(), kReadAheadBytes));
  file.readPosition = 0;
  return !file.readAhead.empty();
}

} // namespace

Dos::Dos(DriveMounts mounts, Clock& clock, Keyboard& keyboard, TextSink& plainScreen,
         TextSink& console, std::string commandTail)
    : mounts_(std::move(mounts)), clock_(clock), keyboard_(keyboard), plainScreen_(plainScreen),
      console_(console), commandTail_(std::move(commandTail)) {}

// Files still open when Dos goes away are closed, but an output file that no close()
// completed does not replace its target: half a file never wins over the old one.
Dos::~Dos() {
  for (auto& file : files_) {
    if (file && !file->console && file->mode == OpenMode::Output) {
      dropReplacement(*file);
    }
  }
}

// The host file is opened before a slot is chosen, so a failed open leaves files_ unchanged. The
// lowest free slot is reused: with 1, 2 and 3 open, close(2) makes the next open return 2.
FileNumber Dos::open(std::string_view dosPath, OpenMode mode, Share share, uint16_t recordLength) {
  auto file = std::make_unique<OpenFile>();
  file->mode = mode;
  file->share = share;
  file->dosName = std::string(dosPath);
  file->recordLength = recordLength;
  if (isConsoleDevice(dosPath)) {
    if (mode != OpenMode::Output && mode != OpenMode::Append) {
      badMode(*file, "open");
    }
    file->console = true;
  } else {
    openHostFile(*file, resolveDosPath(mounts_, dosPath));
  }
  size_t slot = 0;
  while (slot < files_.size() && files_[slot]) {
    ++slot;
  }
  if (slot == files_.size()) {
    files_.emplace_back();
  }
  files_[slot] = std::move(file);
  return static_cast<FileNumber>(slot + 1);
}

void Dos::close(FileNumber number) {
  file(number); // 52 when it is not open
  // Moving the entry out first frees the number even when finish() throws.
  std::unique_ptr<OpenFile> closing = std::move(files_[static_cast<size_t>(number - 1)]);
  finish(*closing);
}

// One failing close does not stop the others: the first DosError is kept and thrown once each slot
// has been handled. Clearing the table makes numbering start again at 1.
void Dos::closeAll() {
  std::optional<DosError> first;
  for (auto& slot : files_) {
    if (!slot) {
      continue;
    }
    std::unique_ptr<OpenFile> closing = std::move(slot);
    try {
      finish(*closing);
    } catch (const DosError& error) {
      if (!first) {
        first = error;
      }
    }
  }
  files_.clear();
  if (first) {
    throw *first;
  }
}

bool Dos::isOpen(FileNumber number) const {
  return number >= 1 && static_cast<size_t>(number) <= files_.size() &&
         files_[static_cast<size_t>(number - 1)] != nullptr;
}

// For an Output file this measures the temporary file, so it gives what has been written so far
// and not the size of the old target.
int32_t Dos::length(FileNumber number) {
  OpenFile& f = file(number);
  if (f.console) {
    badMode(f, "length of");
  }
  return asDosLength(f.host.size(), f.dosName);
}

int32_t Dos::recordCount(FileNumber number) {
  OpenFile& f = file(number);
  requireMode(f, OpenMode::Random, "record count of");
  // Dividing before the range check lets a file too long for 32 bits still be counted: 4294967296
  // bytes in records of 128 give 33554432.
  return asDosLength(f.host.size() / f.recordLength, f.dosName);
}

std::string Dos::getRecord(FileNumber number, int32_t recordNumber) {
  OpenFile& f = file(number);
  requireMode(f, OpenMode::Random, "get record from");
  return f.host.readAt(recordOffset(f, recordNumber), f.recordLength);
}

void Dos::putRecord(FileNumber number, int32_t recordNumber, std::string_view bytes) {
  OpenFile& f = file(number);
  requireMode(f, OpenMode::Random, "put record to");
  int64_t offset = recordOffset(f, recordNumber);
  if (bytes.size() > f.recordLength) {
    throw DosError(kIllegalFunctionCall, "put record to " + f.dosName + ": " +
                                             std::to_string(bytes.size()) + " bytes, record " +
                                             std::to_string(f.recordLength));
  }
  requireWritable(f);
  // A record is written whole, as DOS-era BASIC wrote its record buffer: a short one is
  // padded with zero bytes.
  std::string whole(bytes);
  whole.resize(f.recordLength, '\0');
  f.host.writeAt(offset, whole);
}

void Dos::putRecordBytes(FileNumber number, int32_t recordNumber, uint16_t offset,
                         std::string_view bytes) {
  OpenFile& f = file(number);
  requireMode(f, OpenMode::Random, "put record bytes to");
  int64_t start = recordOffset(f, recordNumber);
  // Widening to size_t keeps the sum from wrapping at 16 bits. In a record of 128, offset 120
  // accepts 8 bytes and refuses 9, so a write cannot run into the next record.
  if (static_cast<size_t>(offset) + bytes.size() > f.recordLength) {
    throw DosError(kIllegalFunctionCall, "put record bytes to " + f.dosName + ": offset " +
                                             std::to_string(offset) + " + " +
                                             std::to_string(bytes.size()) + " bytes past record " +
                                             std::to_string(f.recordLength));
  }
  requireWritable(f);
  f.host.writeAt(start + offset, bytes);
}

void Dos::lockRecord(FileNumber number, int32_t recordNumber) {
  OpenFile& f = file(number);
  requireMode(f, OpenMode::Random, "lock record of");
  f.host.lock(recordOffset(f, recordNumber), f.recordLength, f.writable);
}

void Dos::unlockRecord(FileNumber number, int32_t recordNumber) {
  OpenFile& f = file(number);
  requireMode(f, OpenMode::Random, "unlock record of");
  f.host.unlock(recordOffset(f, recordNumber), f.recordLength);
}

// The test may read from the host, but the bytes stay in the buffer for readByte(), so repeated
// calls lose nothing.
bool Dos::atEnd(FileNumber number) {
  OpenFile& f = file(number);
  requireMode(f, OpenMode::Input, "end test of");
  return !fillReadAhead(f);
}

uint8_t Dos::readByte(FileNumber number) {
  OpenFile& f = file(number);
  requireMode(f, OpenMode::Input, "read from");
  if (!fillReadAhead(f)) {
    throw DosError(kInputPastEnd, "read from " + f.dosName + ": input past end of file");
  }
  return static_cast<uint8_t>(f.readAhead[f.readPosition++]);
}

void Dos::write(FileNumber number, std::string_view bytes) {
  OpenFile& f = file(number);
  if (f.console) {
    console_.write(bytes);
    return;
  }
  if (f.mode != OpenMode::Output && f.mode != OpenMode::Append) {
    badMode(f, "write to");
  }
  try {
    f.host.writeAll(bytes);
  } catch (const DosError&) {
    // Keeps the output marked as incomplete even if the door catches the error and goes on
    // writing.
    f.writeFailed = true;
    throw;
  }
}

std::string Dos::hostPath(std::string_view dosPath) const {
  return resolveDosPath(mounts_, dosPath);
}

void Dos::terminate(int status) {
  try {
    closeAll();
  } catch (const DosError&) {
    // The program ends either way; a close that failed here has nobody left to tell.
  }
  // Thrown outside the try block, so a failed close does not alter the status the program ends
  // with.
  throw ProgramEnd{status};
}

OpenFile& Dos::file(FileNumber number) {
  return const_cast<OpenFile&>(std::as_const(*this).file(number));
}

const OpenFile& Dos::file(FileNumber number) const {
  if (!isOpen(number)) {
    throw DosError(kBadFileNameOrNumber, "file number " + std::to_string(number) + " is not open");
  }
  return *files_[static_cast<size_t>(number - 1)];
}

} // namespace pc
