#include "app/dropfile/DropFileHost.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "app/dropfile/StaleDrives.h"
#include "host/HostRecordWriter.h"

namespace entry {
namespace {

namespace fs = std::filesystem;

constexpr const char* kSysPaths = "syspaths.cfg";
constexpr const char* kMainConfig = "MAIN.CFG";
constexpr const char* kChannels = "channels.cfg";
constexpr const char* kControl = "control.dat";
constexpr const char* kUserFile = "userfile.dat";
constexpr const char* kMinutesFile = "GM_DT10.TMP";
// Read or appended in place, so a link to the door's directory serves them.
constexpr const char* kLinkedDoorFiles[] = {"GM_DT10.cfg", "GM_DT10.err", "bbs.log"};

constexpr const char* kDefaultSysop = "Sysop";
constexpr int32_t kIdleLimitSeconds = 300;
constexpr int16_t kUartPortKind = 0;
constexpr int16_t kFlowOn = 1;
constexpr int32_t kRemoteSpeedWhenUnknown = 115200; // any speed but 0, which is a local logon
constexpr int32_t kUserRecordNumber = 1;
constexpr uint8_t kUserColor = 7;

int16_t clamped16(int32_t value) {
  return static_cast<int16_t>(std::clamp<int32_t>(value, INT16_MIN, INT16_MAX));
}

bool sameDosName(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) ==
                  std::toupper(static_cast<unsigned char>(y));
         });
}

// The door's directory's entry of that name without regard to case, as the door would
// find it there.
fs::path doorEntry(const fs::path& dir, const std::string& name) {
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(dir, error)) {
    if (sameDosName(entry.path().filename().string(), name))
      return entry.path();
  }
  return dir / name;
}

void writeFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out)
    throw std::runtime_error("cannot write " + path.string());
}

// A new drive in the temporary directory, once the drives killed doors left there are
// gone; it names this process as its owner, for the doors after it.
std::string makePrivateDrive() {
  const char* tmp = std::getenv("TMPDIR");
  const std::string directory = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
  removeStaleDrives(directory);
  std::string pattern = directory + "/" + kDrivePattern;
  if (mkdtemp(pattern.data()) == nullptr)
    throw std::runtime_error("cannot make the door's private drive in " + pattern);
  try {
    recordDriveOwner(pattern);
  } catch (...) {
    rmdir(pattern.c_str());
    throw;
  }
  return pattern;
}

// The date text the node and user records carry, as the host writes it (YYMMDD).
std::string dateText(const std::tm& local) {
  char text[8];
  std::strftime(text, sizeof text, "%y%m%d", &local);
  return text;
}

door::MainConfig mainConfig(const lnx::DropFileCall& call, int16_t channelCount) {
  door::MainConfig config;
  config.sysopName = call.sysopName.empty() ? kDefaultSysop : call.sysopName;
  config.idleLimit = kIdleLimitSeconds;
  config.portKind = kUartPortKind; // ports above 8 turn it into the extended driver
  config.channelCount = channelCount;
  config.multitasker = 1; // other nodes share this machine
  return config;
}

// Records 1..channel; only the channel's own names the caller's port.
std::vector<door::ChannelRecord> channels(const lnx::DropFileCaller& caller) {
  if (caller.channel < 1)
    return {};
  std::vector<door::ChannelRecord> records(static_cast<std::size_t>(caller.channel));
  door::ChannelRecord& record = records.back();
  record.flowMode = kFlowOn;
  record.portNumber = static_cast<int16_t>(caller.comPort);
  record.baseAddress = static_cast<int16_t>(caller.baseAddress);
  record.irq = caller.irq;
  return records;
}

// Every channel's record as the door fills it, but the caller's: logged on now.
std::vector<std::optional<door::LoggedOnNode>> nodes(const lnx::DropFileCall& call,
                                                     const lnx::DropFileCaller& caller,
                                                     int16_t channelCount, const std::tm& local) {
  std::vector<std::optional<door::LoggedOnNode>> records(static_cast<std::size_t>(channelCount) +
                                                         1);
  if (caller.channel < 0 || caller.channel > channelCount)
    return records;
  door::LoggedOnNode& node = records[static_cast<std::size_t>(caller.channel)].emplace();
  // A call the drop file says is local is remote when a caller was found on a line.
  const bool localCall = caller.comPort == 0;
  node.connectSpeed = localCall ? 0 : (call.baud > 0 ? call.baud : kRemoteSpeedWhenUnknown);
  node.userRecordNumber = kUserRecordNumber;
  node.logonMinute = static_cast<int16_t>(local.tm_hour * 60 + local.tm_min);
  node.nodeDate = dateText(local);
  return records;
}

// The caller with today's allowance the minutes the BBS leaves them.
door::UserRecord user(const lnx::DropFileCall& call, const std::tm& local) {
  door::UserRecord user;
  user.userName = call.userName.substr(0, door::kUserNameWidth);
  user.pageLength = call.pageLength.value_or(0);
  user.lastCallDate = dateText(local);
  user.dailyMinutes = clamped16(call.minutesLeft);
  user.minutesUsedToday = 0;
  user.graphicsMode = call.ansi ? 1 : 0;
  user.color1 = kUserColor;
  return user;
}

// The process id at a fixed width, as the door's own replacements are named.
std::string processTag() {
  char text[16];
  std::snprintf(text, sizeof text, "%010u", static_cast<unsigned>(getpid()));
  return text;
}

std::string readDriveFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  if (in.bad())
    throw std::runtime_error("cannot read " + path.string());
  return bytes;
}

void writeAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t count = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (count < 0 && errno == EINTR)
      continue;
    if (count <= 0)
      throw std::runtime_error(std::strerror(count < 0 ? errno : EIO));
    done += static_cast<std::size_t>(count);
  }
}

// Replaced whole, as the door replaces it: a new file beside the target, made for this
// run alone (a name someone else put there first, a link say, is passed over and never
// written through), renamed over it. The target keeps its mode.
void replaceWith(const fs::path& target, const std::string& bytes) {
  const std::string stem =
      (target.parent_path() / ("." + target.filename().string() + ".~" + processTag() + "."))
          .string();
  struct stat old {};
  const bool hadFile = lstat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode);
  std::string copy;
  int fd = -1;
  for (int serial = 1; fd < 0; ++serial) {
    copy = stem + std::to_string(serial);
    fd = ::open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 && (errno != EEXIST || serial > 100))
      throw std::runtime_error(copy + ": " + std::strerror(errno));
  }
  try {
    if (hadFile)
      fchmod(fd, old.st_mode & 07777);
    writeAll(fd, bytes);
    if (fsync(fd) != 0 || ::close(std::exchange(fd, -1)) != 0 ||
        ::rename(copy.c_str(), target.c_str()) != 0)
      throw std::runtime_error(std::strerror(errno));
  } catch (...) {
    if (fd >= 0)
      ::close(fd);
    ::unlink(copy.c_str());
    throw;
  }
}

} // namespace

DropFileHost::DropFileHost(const lnx::DropFileCall& call, const lnx::DropFileCaller& caller,
                           std::string doorDirectory, std::time_t now)
    : doorDirectory_(std::move(doorDirectory)), drive_(makePrivateDrive()),
      channel_(caller.channel) {
  try {
    writeHostFiles(call, caller, now);
    linkDoorFiles();
  } catch (...) {
    std::error_code ignored;
    fs::remove_all(drive_, ignored);
    throw;
  }
}

DropFileHost::~DropFileHost() { finish(); }

void DropFileHost::writeHostFiles(const lnx::DropFileCall& call, const lnx::DropFileCaller& caller,
                                  std::time_t now) const {
  std::tm local{};
  localtime_r(&now, &local);
  const int16_t channelCount = std::max<int16_t>(caller.channel, 1);
  door::HostRecords records; // no syspaths.cfg record: the directories are the drive
  records.main = mainConfig(call, channelCount);
  records.channels = channels(caller);
  records.nodes = nodes(call, caller, channelCount, local);
  records.users = {user(call, local)};
  const door::HostFileBytes files = door::writeHostRecords(records);
  const fs::path drive = drive_;
  writeFile(drive / kSysPaths, files.sysPaths);
  writeFile(drive / kMainConfig, files.mainConfig);
  writeFile(drive / kChannels, files.channels);
  writeFile(drive / kControl, files.control);
  writeFile(drive / kUserFile, files.users);
}

void DropFileHost::linkDoorFiles() const {
  for (const char* name : kLinkedDoorFiles) {
    std::error_code error;
    fs::create_symlink(doorEntry(doorDirectory_, name), fs::path(drive_) / name, error);
    if (error)
      throw std::runtime_error("cannot link " + std::string(name) +
                               " on the private drive: " + error.message());
  }
}

void DropFileHost::finish() {
  if (finished_)
    return;
  finished_ = true;
  const fs::path written = fs::path(drive_) / kMinutesFile;
  std::error_code error;
  if (fs::exists(written, error)) {
    const fs::path target = doorEntry(doorDirectory_, kMinutesFile);
    try {
      replaceWith(target, readDriveFile(written));
    } catch (const std::exception& failure) {
      std::cerr << "gm_dt10: cannot put " << kMinutesFile << " in " << doorDirectory_ << ": "
                << failure.what() << "\n";
    }
  }
  fs::remove_all(drive_, error);
}

} // namespace entry
