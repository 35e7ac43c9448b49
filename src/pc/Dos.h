#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pc/Clock.h"
#include "pc/DriveMounts.h"
#include "pc/Keyboard.h"
#include "pc/TextSink.h"

namespace pc {

enum class OpenMode {
  Input,  // text read
  Output, // text write, replacing the file (atomically, at close)
  Append, // text write at the end; each write() is one host write (O_APPEND)
  Random, // fixed-length records, read and write; a missing file is created empty
};

enum class Share {
  Exclusive, // the door's own files
  Shared,    // the host's files, shared with its other channels
};

// A DOS file number; 0 is never a valid one.
using FileNumber = int;

struct OpenFile; // Dos's own record of one open file

// The DOS side of the emulated PC: files by DOS name through drive mounts, the clock,
// the command tail, the keyboard, the plain screen, the CONS: device and the program's
// end. Every failing operation throws DosError with the door's failure number.
class Dos {
 public:
  Dos(DriveMounts mounts, Clock& clock, Keyboard& keyboard, TextSink& plainScreen,
      TextSink& console, std::string commandTail);
  ~Dos();
  Dos(const Dos&) = delete;
  Dos& operator=(const Dos&) = delete;

  // Files. A DOS path may carry a drive letter, backslashes and "." / ".."; names
  // match without regard to case. "CONS:" (or "CONS") is the console device.
  FileNumber open(std::string_view dosPath, OpenMode mode, Share share = Share::Exclusive,
                  uint16_t recordLength = 128);
  void close(FileNumber file);
  void closeAll();
  bool isOpen(FileNumber file) const;

  int32_t length(FileNumber file);
  // Record files: length / record length, remainder dropped.
  int32_t recordCount(FileNumber file);
  // Record n lies at (n - 1) x record length; bytes beyond the end read as zero.
  std::string getRecord(FileNumber file, int32_t recordNumber);
  void putRecord(FileNumber file, int32_t recordNumber, std::string_view bytes);
  // Bytes at an offset inside record n (for changing one field in place).
  void putRecordBytes(FileNumber file, int32_t recordNumber, uint16_t offset,
                      std::string_view bytes);
  // A byte-range lock on record n, held until unlockRecord or close (waits for it).
  void lockRecord(FileNumber file, int32_t recordNumber);
  void unlockRecord(FileNumber file, int32_t recordNumber);

  // Text input: true when no byte is left; readByte past the end fails with 62.
  bool atEnd(FileNumber file);
  uint8_t readByte(FileNumber file);
  // Text output and append (and CONS:): the bytes exactly as given, in one write.
  void write(FileNumber file, std::string_view bytes);

  // The host directory a DOS path resolves to (no file is opened).
  std::string hostPath(std::string_view dosPath) const;

  // Devices.
  TimeOfDay timeOfDay() { return clock_.timeOfDay(); }
  DosDate date() { return clock_.date(); }
  const std::string& commandTail() const { return commandTail_; }
  std::string readKey() { return keyboard_.readKey(); }
  void writePlain(std::string_view bytes) { plainScreen_.write(bytes); }

  // Ends the program: throws ProgramEnd, after closing every open file.
  [[noreturn]] void terminate(int status);

 private:
  OpenFile& file(FileNumber number);
  const OpenFile& file(FileNumber number) const;

  DriveMounts mounts_;
  Clock& clock_;
  Keyboard& keyboard_;
  TextSink& plainScreen_;
  TextSink& console_;
  std::string commandTail_;
  std::vector<std::unique_ptr<OpenFile>> files_; // index = file number - 1
};

} // namespace pc
