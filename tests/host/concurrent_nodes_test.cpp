#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "fixture/BbsDescription.h"
#include "fixture/BbsWriter.h"
#include "fixture/HostFiles.h"
#include "host/DoorStartup.h"
#include "log/HostLog.h"
#include "pc/ProgramEnd.h"
#include "sim/SimMachine.h"
#include "state/Door.h"
#include "state/EndRequest.h"
#include "state/LittleEndian.h"
#include "state/UserRecord.h"

// Several nodes of one BBS run the door at once on the same host directory, each a
// process of its own, while the host BBS keeps rewriting the same user records: bbs.log
// must come out with every line whole and in its node's order, and userfile.dat with every
// change of both sides in place.

namespace door {
namespace {

constexpr int kNodes = 8;
constexpr int kLinesPerNode = 400;
constexpr int kUserRecords = kNodes + 1; // record 1 is nobody's caller: no door writes it
constexpr int kDailyMinutes = 60;
constexpr unsigned kChildBoundSeconds = 15; // a hung child dies of SIGALRM, never hangs CI
constexpr const char* kNodeDate = "261224";
constexpr const char* kLastCallDate = "261223"; // not the node date: every start-up resets

// Exit statuses of a door's process.
constexpr int kNodeOk = 0;
constexpr int kNodeStartupEnded = 2;
constexpr int kNodeNoReset = 3;
constexpr int kNodeFailed = 4;

int16_t usedMinutesBefore(int record) { return static_cast<int16_t>(10 + record); }
int callerOf(int channel) { return channel + 1; }

// A text long enough that two lines cut into each other could not pass for one.
std::string logText(int channel, int line) {
  char number[8];
  std::snprintf(number, sizeof number, "%04d", line);
  return "node " + std::to_string(channel) + " line " + number + " " +
         std::string(200, static_cast<char>('a' + channel)) + " end";
}

std::string logLine(int channel, int line) {
  return "CH " + std::to_string(channel) + " " + logText(channel, line) + "\r\n";
}

std::string hostName(int record, int32_t round) {
  return "Host r" + std::to_string(record) + " round " + std::to_string(round);
}
int16_t hostPageLength(int32_t round) { return static_cast<int16_t>(round % 1000); }

// Fills the stretches of a user record that no one's fields cover with bytes that differ
// from record to record, so that a write outside its field shows.
std::string patternPokes(int record) {
  struct Stretch {
    uint32_t from, to;
  };
  static constexpr Stretch kUnused[] = {{kUserNameOffset + kUserNameWidth, kPageLengthOffset},
                                        {kPageLengthOffset + 2, kLastCallDateOffset},
                                        {kMinutesUsedTodayOffset + 2, kGraphicsModeOffset},
                                        {kGraphicsModeOffset + 2, kColor1Offset},
                                        {kColor1Offset + 1, kUserRecordLength}};
  std::string pokes;
  const uint32_t base = static_cast<uint32_t>(record - 1) * kUserRecordLength;
  for (const Stretch& stretch : kUnused) {
    pokes += "raw userfile.dat poke=" + std::to_string(base + stretch.from) + ":";
    for (uint32_t offset = stretch.from; offset < stretch.to; ++offset) {
      char hex[3];
      std::snprintf(hex, sizeof hex, "%02X",
                    (offset * 13 + static_cast<uint32_t>(record) * 7 + 1) & 0xFF);
      pokes += hex;
    }
    pokes += "\n";
  }
  return pokes;
}

// Channels 1..8 on a line each, each with its own caller (records 2..9); data and control
// files in their own directories, as a host lays them out.
std::string bbsDescription() {
  std::string text = "main channels=" + std::to_string(kNodes) +
                     " port=fossil idle=300\n"
                     "paths data=DATA\\ control=CTRL\\\n";
  for (int channel = 1; channel <= kNodes; ++channel) {
    text += "channel " + std::to_string(channel) + " port=1 base=0x3F8 irq=4\n";
    text += "node " + std::to_string(channel) +
            " speed=38400 user=" + std::to_string(callerOf(channel)) +
            " logon=600 date=" + kNodeDate + "\n";
  }
  for (int record = 1; record <= kUserRecords; ++record)
    text += "user " + std::to_string(record) + " name=\"Caller " + std::to_string(record) +
            "\" daily=" + std::to_string(kDailyMinutes) +
            " used=" + std::to_string(usedMinutesBefore(record)) + " lastcall=" + kLastCallDate +
            "\n";
  for (int record = 1; record <= kUserRecords; ++record)
    text += patternPokes(record);
  return text;
}

// Both ends are closed when the test leaves, early or not, so no child waits on it.
struct Pipe {
  Pipe() {
    int ends[2];
    if (::pipe(ends) != 0)
      throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    readEnd = ends[0];
    writeEnd = ends[1];
  }
  ~Pipe() {
    closeRead();
    closeWrite();
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  void closeRead() { closeEnd(readEnd); }
  void closeWrite() { closeEnd(writeEnd); }
  static void closeEnd(int& fd) {
    if (fd >= 0)
      ::close(fd);
    fd = -1;
  }
  int readEnd = -1;
  int writeEnd = -1;
};

// Blocks until every holder of the write end has closed it.
void waitForEndOfPipe(int readEnd) {
  char byte = 0;
  while (::read(readEnd, &byte, 1) < 0 && errno == EINTR) {
  }
}

bool endOfPipeReached(int readEnd) {
  struct pollfd ready {};
  ready.fd = readEnd;
  ready.events = POLLIN;
  return ::poll(&ready, 1, 0) > 0;
}

// One node's emulated PC: its own clock, keys, screens and serial side, with drive C: on
// the BBS directory that every node shares.
struct NodeMachine {
  NodeMachine(const sim::TempDrive& bbs, int channel)
      : dos(sim::SimMachine::mountsFor(bbs), clock, keyboard, plainScreen, console,
            std::to_string(channel)) {
    clock.setDate(2026, 12, 24);
    clock.set(10, 30);
    door.state.chatStartMinute = 10 * 60 + 30; // as the door takes it before start-up
  }

  sim::SimClock clock;
  sim::ScriptedKeyboard keyboard;
  sim::CapturedScreen plainScreen;
  sim::CapturedScreen console;
  pc::Dos dos;
  sim::SimSerial serial{pc::Int14Driver::Fossil};
  pc::Pc pc{dos, serial.cpu, serial.io};
  Door door{pc};
};

// A door's process: its start-up (which resets its caller's day), then its log lines.
int runNode(const sim::TempDrive& bbs, int channel, int gate) {
  waitForEndOfPipe(gate);
  try {
    NodeMachine node(bbs, channel);
    doorStartup(node.door);
    if (node.door.state.minutesAvailable != kDailyMinutes || node.door.user.minutesUsedToday != 0)
      return kNodeNoReset;
    for (int line = 0; line < kLinesPerNode; ++line)
      writeHostLog(node.door, logText(channel, line));
  } catch (const pc::ProgramEnd&) {
    return kNodeStartupEnded;
  } catch (const EndRequest&) {
    return kNodeStartupEnded;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "node %d: %s\n", channel, error.what());
    return kNodeFailed;
  }
  return kNodeOk;
}

struct RewriterReport {
  int32_t rounds = 0;
  int32_t contendedLocks = 0; // the record was locked (by a door) when the host came
  int32_t ownFieldsLost = 0;  // the host's last values gone from its own fields
  int32_t resetsLost = 0;     // a zeroed minutesUsedToday back to a count
  int32_t failures = 0;       // a system call that failed
};

// The host BBS as another program: a read-modify-write of its own fields in the whole
// record, under a lock on the record's byte range, as the door's reset takes one.
class HostRewriter {
 public:
  explicit HostRewriter(const std::string& userFile)
      : fd_(::open(userFile.c_str(), O_RDWR | O_CLOEXEC)) {
    if (fd_ < 0)
      ++report_.failures;
  }

  void rewriteAll(int32_t round) {
    for (int record = 1; record <= kUserRecords; ++record)
      rewrite(record, round);
    report_.rounds = round;
  }
  const RewriterReport& report() const { return report_; }

 private:
  bool setLock(int record, short type, bool wait) {
    struct flock range {};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    range.l_start = static_cast<off_t>(record - 1) * kUserRecordLength;
    range.l_len = kUserRecordLength;
    while (::fcntl(fd_, wait ? F_OFD_SETLKW : F_OFD_SETLK, &range) != 0) {
      if (errno != EINTR)
        return false;
    }
    return true;
  }

  void lock(int record) {
    if (setLock(record, F_WRLCK, false))
      return;
    ++report_.contendedLocks;
    if (!setLock(record, F_WRLCK, true))
      ++report_.failures;
  }

  void check(int record, int32_t round, const std::string& bytes) {
    if (round > 1 &&
        (readText(bytes, kUserNameOffset, kUserNameWidth) != paddedName(record, round - 1) ||
         readInt16(bytes, kPageLengthOffset) != hostPageLength(round - 1)))
      ++report_.ownFieldsLost;
    // A caller's count goes from its old value to 0, once; record 1, no one's caller, keeps it.
    const int16_t used = readInt16(bytes, kMinutesUsedTodayOffset);
    bool& reset = resetSeen_[static_cast<std::size_t>(record)];
    if (used == 0 && record != 1)
      reset = true;
    else if (reset || used != usedMinutesBefore(record))
      ++report_.resetsLost;
  }

  void rewrite(int record, int32_t round) {
    const off_t offset = static_cast<off_t>(record - 1) * kUserRecordLength;
    lock(record);
    std::string bytes(kUserRecordLength, '\0');
    if (::pread(fd_, bytes.data(), bytes.size(), offset) != kUserRecordLength) {
      ++report_.failures;
    } else {
      check(record, round, bytes);
      writeText(bytes, kUserNameOffset, kUserNameWidth, hostName(record, round));
      writeInt16(bytes, kPageLengthOffset, hostPageLength(round));
      if (::pwrite(fd_, bytes.data(), bytes.size(), offset) != kUserRecordLength)
        ++report_.failures;
    }
    if (!setLock(record, F_UNLCK, false))
      ++report_.failures;
  }

  static std::string paddedName(int record, int32_t round) {
    std::string field;
    writeText(field, 0, kUserNameWidth, hostName(record, round));
    return field;
  }

  int fd_;
  RewriterReport report_;
  std::array<bool, kUserRecords + 1> resetSeen_{};
};

// Rewrites every record once before it lets the doors start, so that it is at work during
// all of their start-ups, and goes on until the test says every door has ended.
int runRewriter(const std::string& userFile, int gateWriteEnd, int stop, int result) {
  HostRewriter host(userFile);
  host.rewriteAll(1);
  ::close(gateWriteEnd);
  for (int32_t round = 2; !endOfPipeReached(stop); ++round)
    host.rewriteAll(round);
  const RewriterReport& report = host.report();
  return ::write(result, &report, sizeof report) == static_cast<ssize_t>(sizeof report) ? 0 : 1;
}

int exitStatus(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR)
      return -1;
  }
  if (WIFSIGNALED(status))
    return 128 + WTERMSIG(status);
  return WEXITSTATUS(status);
}

std::size_t firstDifference(const std::string& a, const std::string& b) {
  std::size_t at = 0;
  while (at < a.size() && at < b.size() && a[at] == b[at])
    ++at;
  return at;
}

struct LogCheck {
  int wholeLines = 0;     // exactly one node's line as it wrote it
  int malformedLines = 0; // anything else between two line ends: a cut or a mix
  int outOfOrder = 0;     // a whole line not the next of its node (also one twice)
  int nodeSwitches = 0;   // whole lines next to one of another node: the doors overlapped
  int lost = 0;           // lines no whole line stands for
  std::string firstMalformed;
};

// The channel and line number a line claims, when it is one of ours as a whole.
bool parseLogLine(const std::string& line, int& channel, int& number) {
  int named = 0;
  return std::sscanf(line.c_str(), "CH %d node %d line %d ", &channel, &named, &number) == 3 &&
         channel == named && channel >= 1 && channel <= kNodes && number >= 0 &&
         number < kLinesPerNode && line == logLine(channel, number);
}

LogCheck checkLog(const std::string& log) {
  LogCheck check;
  std::array<int, kNodes + 1> nextLine{};
  std::vector<std::vector<bool>> seen(kNodes + 1, std::vector<bool>(kLinesPerNode, false));
  int lastChannel = 0;
  std::size_t start = 0;
  while (start < log.size()) {
    const std::size_t end = log.find("\r\n", start);
    const std::size_t next = end == std::string::npos ? log.size() : end + 2;
    const std::string line = log.substr(start, next - start);
    start = next;
    int channel = 0;
    int number = 0;
    if (!parseLogLine(line, channel, number)) {
      if (check.malformedLines++ == 0)
        check.firstMalformed = line.substr(0, 80);
      continue;
    }
    const std::size_t slot = static_cast<std::size_t>(channel);
    const std::size_t index = static_cast<std::size_t>(number);
    ++check.wholeLines;
    check.outOfOrder += number != nextLine[slot] || seen[slot][index] ? 1 : 0;
    check.nodeSwitches += lastChannel != 0 && lastChannel != channel ? 1 : 0;
    nextLine[slot] = number + 1;
    seen[slot][index] = true;
    lastChannel = channel;
  }
  for (std::size_t channel = 1; channel <= kNodes; ++channel)
    for (bool present : seen[channel])
      check.lost += present ? 0 : 1;
  return check;
}

TEST(ConcurrentNodes, DoorsAndTheHostShareTheLogAndTheUserFileAndLoseNothing) {
  sim::TempDrive bbs;
  fixture::writeBbs(fixture::parseDescription(bbsDescription()), bbs.path());
  const std::string userFile = fixture::hostFilePath(bbs.path(), fixture::kUserFile).string();
  const std::string controlFile = fixture::hostFilePath(bbs.path(), fixture::kControlFile).string();
  const std::string usersBefore = fixture::readFileBytes(userFile).value();
  const std::string controlBefore = fixture::readFileBytes(controlFile).value();
  ASSERT_EQ(usersBefore.size(), static_cast<std::size_t>(kUserRecords) * kUserRecordLength);

  Pipe gate, stop, result;
  const auto started = std::chrono::steady_clock::now();
  std::fflush(nullptr); // nothing buffered is written twice by a child
  std::vector<pid_t> nodes;
  for (int channel = 1; channel <= kNodes; ++channel) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0) << std::strerror(errno);
    if (pid == 0) {
      ::alarm(kChildBoundSeconds);
      ::close(gate.writeEnd);
      ::close(stop.readEnd);
      ::close(stop.writeEnd);
      ::close(result.readEnd);
      ::close(result.writeEnd);
      ::_exit(runNode(bbs, channel, gate.readEnd));
    }
    nodes.push_back(pid);
  }
  const pid_t rewriter = ::fork();
  ASSERT_GE(rewriter, 0) << std::strerror(errno);
  if (rewriter == 0) {
    ::alarm(kChildBoundSeconds);
    ::close(gate.readEnd);
    ::close(stop.writeEnd);
    ::close(result.readEnd);
    ::_exit(runRewriter(userFile, gate.writeEnd, stop.readEnd, result.writeEnd));
  }
  gate.closeRead();
  gate.closeWrite(); // from now the rewriter alone holds the gate shut
  stop.closeRead();
  result.closeWrite();

  for (std::size_t i = 0; i < nodes.size(); ++i)
    EXPECT_EQ(exitStatus(nodes[i]), kNodeOk) << "door on channel " << i + 1;
  stop.closeWrite();
  RewriterReport report;
  std::size_t got = 0;
  while (got < sizeof report) {
    const ssize_t n =
        ::read(result.readEnd, reinterpret_cast<char*>(&report) + got, sizeof report - got);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      break;
    got += static_cast<std::size_t>(n);
  }
  EXPECT_EQ(exitStatus(rewriter), 0) << "the host rewriter";
  const auto elapsedMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::steady_clock::now() - started)
                             .count();
  ASSERT_EQ(got, sizeof report) << "the rewriter's report";

  // The log: every node's lines, whole, in its order, nothing else.
  const std::string logPath =
      fixture::matchingEntry(fixture::hostDirectory(bbs.path(), "DATA\\"), "bbs.log").string();
  const std::string log = fixture::readFileBytes(logPath).value_or("");
  const LogCheck lines = checkLog(log);
  EXPECT_EQ(lines.malformedLines, 0) << "first: " << lines.firstMalformed;
  EXPECT_EQ(lines.outOfOrder, 0);
  EXPECT_EQ(lines.lost, 0);
  EXPECT_EQ(lines.wholeLines, kNodes * kLinesPerNode);

  // The host's side: it always found its last values, and never a reset undone.
  EXPECT_GE(report.rounds, 2);
  EXPECT_EQ(report.failures, 0);
  EXPECT_EQ(report.ownFieldsLost, 0) << "a door's write lost the host's fields";
  EXPECT_EQ(report.resetsLost, 0) << "the host's write lost a door's reset";

  // The records: the host's last values, the doors' resets, every other byte as it was.
  const std::string usersAfter = fixture::readFileBytes(userFile).value_or("");
  ASSERT_EQ(usersAfter.size(), usersBefore.size());
  int recordsWhole = 0;
  for (int record = 1; record <= kUserRecords; ++record) {
    const std::size_t at = static_cast<std::size_t>(record - 1) * kUserRecordLength;
    std::string expected = usersBefore.substr(at, kUserRecordLength);
    writeText(expected, kUserNameOffset, kUserNameWidth, hostName(record, report.rounds));
    writeInt16(expected, kPageLengthOffset, hostPageLength(report.rounds));
    if (record != 1)
      writeInt16(expected, kMinutesUsedTodayOffset, 0);
    const std::string actual = usersAfter.substr(at, kUserRecordLength);
    EXPECT_EQ(actual == expected ? kUserRecordLength : firstDifference(actual, expected),
              kUserRecordLength)
        << "record " << record << ": first byte that differs";
    recordsWhole += actual == expected ? 1 : 0;
  }
  EXPECT_EQ(fixture::readFileBytes(controlFile).value_or(""), controlBefore)
      << "the node records are only read";

  const std::string figures =
      std::to_string(kNodes) + " nodes x " + std::to_string(kLinesPerNode) +
      " lines: " + std::to_string(lines.wholeLines) + " whole, " +
      std::to_string(lines.malformedLines) + " malformed, " + std::to_string(lines.outOfOrder) +
      " out of order, " + std::to_string(lines.lost) + " lost, " +
      std::to_string(lines.nodeSwitches) + " node switches; " + std::to_string(recordsWhole) + "/" +
      std::to_string(kUserRecords) + " user records exact after " + std::to_string(report.rounds) +
      " host rounds (" + std::to_string(report.contendedLocks) + " waited on a door's lock), " +
      std::to_string(report.resetsLost) + " resets lost, " + std::to_string(report.ownFieldsLost) +
      " host fields lost; " + std::to_string(elapsedMs) + " ms";
  RecordProperty("figures", figures);
  std::cout << "[ figures  ] " << figures << "\n";
}

} // namespace
} // namespace door
