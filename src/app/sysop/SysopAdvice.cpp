/*
 * Turns the door's failures into messages that say what went wrong and what to do about it. The
 * functions return text and print nothing; some return an empty string when they have nothing to
 * say. failureAdvice looks the number up in a table, while deviceUnavailableAdvice first tries the
 * more exact messages for a node without a caller and a channel without a record. Those messages
 * and noUserRecordAdvice look at the host files again, so they describe the files as they are when
 * the advice is made. No state is kept between calls.
 */
#include "app/sysop/SysopAdvice.h"

#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <optional>

#include "pc/FailureNumber.h"
#include "state/Channels.h"
#include "state/LittleEndian.h"
#include "state/UserRecord.h"

namespace lnx {

namespace {

constexpr const char* kShowFiles = "bbs_fixture print . shows what the door reads";
constexpr off_t kChannelRecordLength = 64;
constexpr off_t kNodeRecordLength = 106;
constexpr std::size_t kConnectSpeedOffset = 0;
constexpr std::size_t kNodeUserOffset = 28;

// fix is a std::string because the overflow entry is put together with kHighestChannel; the table
// is therefore filled as the program starts, not at compile time.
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

// The pointer is into kAdvice and stays good for the rest of the run. A number without an entry
// gives null, which the caller must test.
const Advice* adviceFor(int16_t number) {
  for (const Advice& advice : kAdvice) {
    if (advice.number == number)
      return &advice;
  }
  return nullptr;
}

// A file that cannot be looked up gives nothing, not 0. The callers here fold both into 0 with
// value_or, since either way there is no record to find.
std::optional<off_t> sizeOf(const std::string& hostPath) {
  struct stat info {};
  if (::stat(hostPath.c_str(), &info) != 0)
    return std::nullopt;
  return info.st_size;
}

// A path the drive settings cannot translate is no reason to lose the advice: the DOS path is then
// named as it stands.
std::string hostPathOf(const pc::Dos& dos, const std::string& dosPath) {
  try {
    return dos.hostPath(dosPath);
  } catch (const std::exception&) {
    return dosPath;
  }
}

// The directory and the name are joined as they are, so a dataDir that is not empty must end in
// its own separator.
std::string userFileOf(const pc::Dos& dos, const std::string& dataDir) {
  return hostPathOf(dos, dataDir + "userfile.dat");
}

// Nothing means the file could not be opened; an empty file gives an empty string.
std::optional<std::string> fileBytes(const std::string& hostPath) {
  std::ifstream in(hostPath, std::ios::binary);
  if (!in)
    return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The line (from 1) of the first line feed with no carriage return before it, or 0.
int firstBareLineFeedLine(const std::string& text) {
  int line = 1;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\n')
      continue;
    // For "a", CR LF, "b", LF the second line feed follows "b", so the answer is 2. A line feed as
    // the very first byte is bare too, and is tested first so that i - 1 stays in range.
    if (i == 0 || text[i - 1] != '\r')
      return line;
    ++line;
  }
  return 0;
}

// The tail starts with what the door reads as a number: blanks, a sign, then digits or
// a point and digits.
bool startsWithNumber(const std::string& tail) {
  std::size_t i = tail.find_first_not_of(" \t");
  if (i == std::string::npos)
    return false;
  // The digit or point must follow the sign directly: "-5" and "+.5" pass, "- 5" and "-" do not.
  if (tail[i] == '+' || tail[i] == '-')
    ++i;
  const auto digitAt = [&tail](std::size_t at) {
    return at < tail.size() && tail[at] >= '0' && tail[at] <= '9';
  };
  return digitAt(i) || (i < tail.size() && tail[i] == '.' && digitAt(i + 1));
}

// The channel's record of channels.cfg is missing: the file itself, or only the record.
std::string noChannelRecordAdvice(const pc::Dos& dos, int16_t channel) {
  const std::string file = hostPathOf(dos, "channels.cfg");
  // The division counts whole records only: a file of 130 bytes holds 2 records of 64, and the 2
  // bytes left over count for nothing.
  const off_t records = sizeOf(file).value_or(0) / kChannelRecordLength;
  const std::string prefix = "gm_dt10: error 68: ";
  if (records == 0) {
    return prefix + file + " holds no records (it was missing or empty; the door made it " +
           "empty), so channel " + std::to_string(channel) +
           " has no record: put the BBS's channels.cfg in the door's directory";
  }
  return prefix + "channel " + std::to_string(channel) + " has no record: " + file + " holds " +
         std::to_string(records) + " (channels 1 to " + std::to_string(records) +
         "): add the channel's record in the BBS, or run the door on a channel it holds";
}

// The channel's port has no line: said as a node without a caller when the node's
// record names none, since a line would not have brought one; empty when it names one.
std::string noCallerAdvice(const pc::Dos& dos, const std::string& dataDir,
                           const std::string& controlDir, int16_t channel, int16_t portNumber) {
  const std::string port = std::to_string(portNumber);
  const std::string attach =
      "attach COM" + port + " with --com " + port + "=LINE or in gm_dt10.ini";
  const std::string nodeFile = hostPathOf(dos, controlDir + "control.dat");
  const off_t records = sizeOf(userFileOf(dos, dataDir)).value_or(0) / door::kUserRecordLength;
  const std::optional<std::string> nodes = fileBytes(nodeFile);
  // Records lie in channel order starting with channel 0: channel 1 starts at byte 106 and needs a
  // file of at least 212 bytes. The messages count records from 1, so they call it record 2.
  const std::size_t start = static_cast<std::size_t>(channel) * kNodeRecordLength;
  const std::string node = "node " + std::to_string(channel) + " has no caller: ";
  const std::string change = ": run the door on the node of a call, or log the caller on in " +
                             std::string("the BBS first (") + kShowFiles + "); for a caller " +
                             "on COM" + port + ", " + attach;
  // A missing file and one too short for this record get the same message. The test must come
  // before the substr below, which throws when start lies past the end.
  if (!nodes || nodes->size() < start + kNodeRecordLength) {
    return "gm_dt10: error 68: " + node + nodeFile + " holds no record " +
           std::to_string(channel + 1) + " for it" + change;
  }
  const std::string record = nodes->substr(start, kNodeRecordLength);
  const int32_t user = door::readInt32(record, kNodeUserOffset);
  // User numbers start at 1, so with 10 whole records in the user file 1 to 10 name a caller, and
  // 0 or 11 do not.
  if (user < 1 || user > records) {
    return "gm_dt10: error 68: " + node + "record " + std::to_string(channel + 1) + " of " +
           nodeFile + " names user " + std::to_string(user) + " (connect speed " +
           std::to_string(door::readInt32(record, kConnectSpeedOffset)) + ") and COM" + port +
           ", its port, has no line" + change;
  }
  // The record names a user in range, so the missing line is the real trouble; the empty string
  // sends deviceUnavailableAdvice on to its other messages.
  return {};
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
  // A number the table does not hold still gives a usable line, with just the number and the
  // detail in brackets.
  line += advice ? std::string(", ") + advice->meaning : std::string();
  line += " (" + detail + ")";
  line += advice ? std::string(": ") + advice->fix : std::string();
  return line;
}

std::string configAdvice(const std::string& detail, const std::string& configPath) {
  const std::string start = "gm_dt10: GM_DT10.cfg could not be read (" + detail + ")";
  const std::optional<std::string> text = fileBytes(configPath);
  // A file that cannot be read and one without a bare line feed both give 0 here, and so fall
  // through to the general advice below.
  if (const int line = text ? firstBareLineFeedLine(*text) : 0; line != 0) {
    return start + ": line " + std::to_string(line) +
           " ends in LF alone, and the door reads the twelve items between commas or CR LF " +
           "line ends: write it with CR LF (unix2dos GM_DT10.cfg); bbs_fixture writes a " +
           "correct one (its \"chatconfig example\" line)";
  }
  return start + ": it belongs in the door's directory and holds twelve items (see README)";
}

std::string deviceUnavailableAdvice(const pc::Dos& dos, const std::string& detail,
                                    const std::string& dataDir, const std::string& controlDir,
                                    int16_t channel, int16_t portNumber) {
  // A port above 0 means the channel's record was read, so the question is first whether the node
  // has a caller at all. Without a port there is nothing to ask about.
  if (portNumber > 0) {
    if (std::string noCaller = noCallerAdvice(dos, dataDir, controlDir, channel, portNumber);
        !noCaller.empty())
      return noCaller;
  }
  // The case is known only by the words of the detail: if the text raised for a missing record
  // changes, this must change with it, or the general advice is given instead.
  if (detail.find("has no record in channels.cfg") != std::string::npos)
    return noChannelRecordAdvice(dos, channel);
  return failureAdvice(pc::kDeviceUnavailable, detail, portNumber);
}

// Does not test the range itself: the caller must already have found the channel outside it.
std::string channelAdvice(int16_t channel) {
  return "gm_dt10: channel " + std::to_string(channel) +
         " is out of range, so the door ended at once: give the node's number, 0 to " +
         std::to_string(door::kHighestChannel) + " (0 is the local console)";
}

std::string commandTailAdvice(const std::string& commandTail) {
  // A tail of blanks alone gets no message, and neither does one such as "3abc", since only its
  // start has to be a number.
  if (commandTail.find_first_not_of(" \t") == std::string::npos || startsWithNumber(commandTail))
    return {};
  // The quoted tail is cut at 40 bytes, leading blanks included, to keep the message short.
  return "gm_dt10: the channel \"" + commandTail.substr(0, 40) +
         "\" is not a number, so the door ran as channel 0, the local console: give the " +
         "node's number, 0 to " + std::to_string(door::kHighestChannel);
}

std::string noUserRecordAdvice(const pc::Dos& dos, const std::string& dataDir,
                               const std::string& controlDir, int16_t channel,
                               int32_t userRecordNumber) {
  const std::string prefix = "gm_dt10: no caller: ";
  // The hint is worked out once and added to the two messages where looking in the wrong directory
  // could be the cause.
  const std::string where =
      sizeOf(hostPathOf(dos, "syspaths.cfg")).value_or(0) == 0
          ? " (syspaths.cfg is empty or was missing, so the door looked in its own directory)"
          : "";
  const std::string userFile = userFileOf(dos, dataDir);
  const off_t records = sizeOf(userFile).value_or(0) / door::kUserRecordLength;
  // The order matters: without user records no user number could be right, so the node's record is
  // brought in only after this.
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
  // Reached with a user number of 1 or more. It is not compared with the count here: the caller
  // must already know that the user has no record.
  return prefix + node + " names user " + std::to_string(userRecordNumber) + ", but " + userFile +
         " holds " + std::to_string(records) + ": " + kShowFiles;
}

std::string noFossilAdvice(int16_t portNumber) {
  return "gm_dt10: MAIN.CFG asks for a FOSSIL driver and none answered on COM" +
         std::to_string(portNumber) + ": load it with --driver fossil or driver fossil in " +
         "gm_dt10.ini";
}

} // namespace lnx
