#include "app/sysop/SysopAdvice.h"

#include <sys/stat.h>

#include <optional>

#include "pc/FailureNumber.h"
#include "state/Channels.h"
#include "state/UserRecord.h"

namespace lnx {

namespace {

constexpr const char* kShowFiles = "bbs_fixture print . shows what the door reads";

struct Advice {
  int16_t number;
  const char* meaning;
  std::string fix;
};

// Every failure number the door can raise.
const Advice kAdvice[] = {
    {pc::kIllegalFunctionCall, "an argument out of range",
     "a value in the host's files is out of range (a caller's color1 above 200 in "
     "userfile.dat, say): correct it in the BBS"},
    {pc::kOverflow, "overflow",
     "the channel number must be 0 to " + std::to_string(door::kHighestChannel) +
         " (it is the door's only argument), and a host file must be under 2 GB"},
    {pc::kOutOfMemory, "out of memory", "free memory on this machine and run the door again"},
    {pc::kOutOfStringSpace, "out of string space",
     "free memory on this machine and run the door again"},
    {pc::kBadFileNameOrNumber, "bad file name or number",
     "a fault of the door: report it with GM_DT10.ERR"},
    {pc::kFileNotFound, "file not found",
     "run the door in the BBS's main directory, where its files are"},
    {pc::kBadFileMode, "bad file mode", "a fault of the door: report it with GM_DT10.ERR"},
    {pc::kFileAlreadyOpen, "file already open",
     "another program holds the file busy: try again once it has let go"},
    {pc::kDeviceIoError, "device input or output error",
     "the disk or device failed: check it (dmesg) and the file named"},
    {pc::kDiskFull, "disk full", "free space on the disk that holds the BBS's files"},
    {pc::kInputPastEnd, "input past the end of a file",
     "the file named is shorter than the door needs"},
    {pc::kBadRecordNumber, "bad record number",
     "a record number in control.dat or channels.cfg is out of range"},
    {pc::kBadFileName, "bad file name",
     "a directory in syspaths.cfg is not a DOS path: correct syspaths.cfg"},
    {pc::kTooManyFiles, "too many files", "raise the limit of open files (ulimit -n)"},
    {pc::kDeviceUnavailable, "device unavailable",
     "no UART or line at the channel's COM port, or no record for the channel in "
     "channels.cfg: attach a line with --com N=LINE or in gm_dt10.ini, and check "
     "channels.cfg"},
    {pc::kPermissionDenied, "permission denied",
     "let the user that runs the door read and write the BBS's files"},
    {pc::kDiskNotReady, "disk not ready", "check the drive settings (--drive X=DIR, gm_dt10.ini)"},
    {pc::kDiskMediumError, "disk medium error", "the disk failed: check it (dmesg)"},
    {pc::kPathFileAccessError, "path or file access error",
     "the name the door opens is a directory or not a plain file: rename or remove it"},
    {pc::kPathNotFound, "path not found",
     "a directory in syspaths.cfg or its drive does not exist: create it, or give the drive "
     "with --drive X=DIR or in gm_dt10.ini"},
};

const Advice* adviceFor(int16_t number) {
  for (const Advice& advice : kAdvice) {
    if (advice.number == number)
      return &advice;
  }
  return nullptr;
}

std::optional<off_t> sizeOf(const std::string& hostPath) {
  struct stat info {};
  if (::stat(hostPath.c_str(), &info) != 0)
    return std::nullopt;
  return info.st_size;
}

std::string hostPathOf(const pc::Dos& dos, const std::string& dosPath) {
  try {
    return dos.hostPath(dosPath);
  } catch (const std::exception&) {
    return dosPath;
  }
}

} // namespace

std::string failureAdvice(int16_t number, const std::string& detail, int16_t portNumber) {
  const Advice* advice = adviceFor(number);
  std::string line = "gm_dt10: error " + std::to_string(number);
  if (number == pc::kDeviceUnavailable && portNumber > 0) {
    // The channel's record was read: its port is the one without a UART or line.
    const std::string port = std::to_string(portNumber);
    return line + ": no UART or line at COM" + port + ", the channel's port: attach one with " +
           "--com " + port + "=LINE or in gm_dt10.ini";
  }
  line += advice ? std::string(", ") + advice->meaning : std::string();
  line += " (" + detail + ")";
  line += advice ? std::string(": ") + advice->fix : std::string();
  return line;
}

std::string configAdvice(const std::string& detail) {
  return "gm_dt10: GM_DT10.cfg could not be read (" + detail +
         "): it belongs in the door's directory and holds twelve items (see README)";
}

std::string noUserRecordAdvice(const pc::Dos& dos, const std::string& dataDir,
                               const std::string& controlDir, int16_t channel,
                               int32_t userRecordNumber) {
  const std::string prefix = "gm_dt10: no caller: ";
  const std::string where =
      sizeOf(hostPathOf(dos, "syspaths.cfg")).value_or(0) == 0
          ? " (syspaths.cfg is empty or was missing, so the door looked in its own directory)"
          : "";
  const std::string userFile = hostPathOf(dos, dataDir + "userfile.dat");
  const off_t records = sizeOf(userFile).value_or(0) / door::kUserRecordLength;
  if (records == 0) {
    return prefix + userFile + " holds no user records; it was missing or empty" + where + ": " +
           kShowFiles;
  }
  const std::string node = "record " + std::to_string(channel + 1) + " of " +
                           hostPathOf(dos, controlDir + "control.dat") + " (channel " +
                           std::to_string(channel) + ")";
  if (userRecordNumber < 1) {
    return prefix + node +
           " names no user; control.dat was missing or short, or the BBS has "
           "no caller on the channel" +
           where + ": " + kShowFiles;
  }
  return prefix + node + " names user " + std::to_string(userRecordNumber) + ", but " + userFile +
         " holds " + std::to_string(records) + ": " + kShowFiles;
}

std::string noFossilAdvice(int16_t portNumber) {
  return "gm_dt10: MAIN.CFG asks for a FOSSIL driver and none answered on COM" +
         std::to_string(portNumber) + ": load it with --driver fossil or driver fossil in " +
         "gm_dt10.ini";
}

} // namespace lnx
