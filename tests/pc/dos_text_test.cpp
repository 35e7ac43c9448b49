/*
 * Checks sequential files and the console device as a program sees them through file numbers, and
 * as the host directory shows them afterwards. Output is held apart from the old file until close,
 * so tests compare the directory before and after that point, also when a write fails or the file
 * is never closed. Append goes straight to the shared end of the file, which is tried with two Dos
 * objects and then with two processes. Wrong uses are compared by DOS error number.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "pc/DosError.h"
#include "sim/SimMachine.h"

namespace {

using pc::OpenMode;

// Gives the DOS error number of a failed operation, or 0 when it succeeds. Exceptions of other
// types pass through and fail the test.
int16_t failureOf(const std::function<void()>& operation) {
  try {
    operation();
  } catch (const pc::DosError& error) {
    return error.number();
  }
  return 0;
}

// Counts the direct entries only, which is enough to notice a leftover temporary file beside the
// expected one.
size_t entriesIn(const std::string& directory) {
  size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(directory)) {
    ++count;
  }
  return count;
}

class DosTextTest : public ::testing::Test {
 protected:
  sim::SimMachine m;
};

TEST_F(DosTextTest, InputReadsEveryByteThenFailsPastTheEnd) {
  // The explicit length keeps the NUL in the string. The final 0x1A, the traditional DOS
  // end-of-file mark, must be delivered as ordinary data.
  m.drive.writeFile("gm_dt10.cfg", std::string("9,\r\n\0\x1a", 6));
  pc::FileNumber f = m.dos.open("GM_DT10.CFG", OpenMode::Input);
  std::string got;
  while (!m.dos.atEnd(f)) {
    got += static_cast<char>(m.dos.readByte(f));
  }
  EXPECT_EQ(got, std::string("9,\r\n\0\x1a", 6));
  EXPECT_EQ(failureOf([&] { m.dos.readByte(f); }), 62);
  m.dos.close(f);
}

TEST_F(DosTextTest, InputReadsPastTheReadAheadBuffer) {
  std::string big(10000, 'x');
  // A different last byte makes a lost or repeated tail visible.
  big.back() = 'y';
  m.drive.writeFile("big.txt", big);
  pc::FileNumber f = m.dos.open("BIG.TXT", OpenMode::Input);
  std::string got;
  while (!m.dos.atEnd(f)) {
    got += static_cast<char>(m.dos.readByte(f));
  }
  EXPECT_EQ(got, big);
}

TEST_F(DosTextTest, OutputKeepsLineEndsAsGivenAndReplacesOnlyAtClose) {
  m.drive.writeFile("gm_dt10.tmp", "old contents\r\n");
  pc::FileNumber f = m.dos.open("GM_DT10.TMP", OpenMode::Output);
  m.dos.write(f, " 12\r\n");
  m.dos.write(f, "lf only\n");
  // Until close, a reader on the host still finds the old contents, while length already counts
  // the new ones: 5 + 8 = 13 bytes.
  EXPECT_EQ(m.drive.readFile("gm_dt10.tmp"), "old contents\r\n");
  EXPECT_EQ(m.dos.length(f), 13);
  m.dos.close(f);
  EXPECT_EQ(m.drive.readFile("gm_dt10.tmp"), " 12\r\nlf only\n");
  EXPECT_EQ(entriesIn(m.drive.path()), 1u) << "a temporary file was left behind";
}

TEST_F(DosTextTest, OldFileSurvivesAFailedWrite) {
  m.drive.writeFile("out.txt", "keep me");
  pc::FileNumber f = m.dos.open("OUT.TXT", OpenMode::Output);
  m.dos.write(f, "0123456789");

  // A file size limit makes the next write fail (EFBIG) without touching other files.
  struct rlimit saved {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  struct sigaction ignore {
  }, previous{};
  // Passing the size limit raises SIGXFSZ, which by default ends the process. With the signal
  // ignored, the write returns an error that can be turned into a DOS failure.
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &previous);
  struct rlimit small = saved;
  // The 10 bytes already written and the 14 that follow exceed 12. Only the soft limit is lowered,
  // so the process may raise it again.
  small.rlim_cur = 12;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  int16_t failure = failureOf([&] { m.dos.write(f, "more than fits"); });
  // Limit and signal action are put back before the checks, so that neither affects later file
  // writes in this process.
  setrlimit(RLIMIT_FSIZE, &saved);
  sigaction(SIGXFSZ, &previous, nullptr);

  EXPECT_EQ(failure, 61);
  // Closing after a failed write must drop the partial output, not put it in place of the old
  // file.
  m.dos.close(f);
  EXPECT_EQ(m.drive.readFile("out.txt"), "keep me");
  EXPECT_EQ(entriesIn(m.drive.path()), 1u) << "a temporary file was left behind";
}

TEST_F(DosTextTest, OutputNotClosedDoesNotReplace) {
  m.drive.writeFile("out.txt", "keep me");
  {
    // The inner scope destroys this Dos while its file is still open. The machine is declared
    // first and so outlives the Dos that uses its clock, keyboard and screens.
    sim::SimMachine other;
    pc::Dos dos(sim::SimMachine::mountsFor(m.drive), other.clock, other.keyboard, other.plainScreen,
                other.console, "");
    dos.write(dos.open("OUT.TXT", OpenMode::Output), "half");
  }
  EXPECT_EQ(m.drive.readFile("out.txt"), "keep me");
  EXPECT_EQ(entriesIn(m.drive.path()), 1u);
}

TEST_F(DosTextTest, AppendCreatesAndAddsAtTheEndOfWhatOthersWrote) {
  sim::SimMachine other;
  pc::Dos second(sim::SimMachine::mountsFor(m.drive), other.clock, other.keyboard,
                 other.plainScreen, other.console, "");
  pc::FileNumber a = m.dos.open("BBS.LOG", OpenMode::Append, pc::Share::Shared);
  pc::FileNumber b = second.open("bbs.log", OpenMode::Append, pc::Share::Shared);
  // Both files stay open while the writes alternate. A position remembered from open would make
  // the second writer overwrite the first line.
  m.dos.write(a, "CH 1 one\r\n");
  second.write(b, "CH 2 two\r\n");
  m.dos.write(a, "CH 1 three\r\n");
  m.dos.close(a);
  second.close(b);
  EXPECT_EQ(m.drive.readFile("BBS.LOG"), "CH 1 one\r\nCH 2 two\r\nCH 1 three\r\n");
}

// Two processes append long lines at once; each line must arrive whole.
TEST_F(DosTextTest, AppendsFromTwoProcessesNeverInterleave) {
  constexpr int kLines = 200;
  constexpr size_t kLineBytes = 4000;
  pid_t children[2] = {};
  for (int c = 0; c < 2; ++c) {
    children[c] = fork();
    ASSERT_GE(children[c], 0);
    if (children[c] == 0) {
      int status = 0;
      try {
        // Each child builds its own devices, but mounts the parent's drive so that both append to
        // the same host file.
        sim::SimMachine child;
        pc::Dos dos(sim::SimMachine::mountsFor(m.drive), child.clock, child.keyboard,
                    child.plainScreen, child.console, "");
        std::string line(kLineBytes - 2, static_cast<char>('A' + c));
        line += "\r\n";
        for (int i = 0; i < kLines; ++i) {
          pc::FileNumber f = dos.open("SHARED.LOG", OpenMode::Append, pc::Share::Shared);
          dos.write(f, line);
          dos.close(f);
        }
      } catch (...) {
        status = 1;
      }
      // Leaves at once, so the child neither runs the destructors of objects inherited from the
      // parent, such as m, nor continues with the remaining tests.
      _exit(status);
    }
  }
  for (pid_t child : children) {
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  std::string log = m.drive.readFile("SHARED.LOG");
  // The total must be 2 * 200 * 4000 = 1,600,000 bytes. Checking it first also keeps every slice
  // below within the log.
  ASSERT_EQ(log.size(), 2 * kLines * kLineBytes);
  for (size_t at = 0; at < log.size(); at += kLineBytes) {
    std::string_view line(log.data() + at, kLineBytes);
    // A whole line is one letter repeated 3998 times, so the first different character must be the
    // carriage return at index 3998. A mixed line differs earlier.
    ASSERT_EQ(line.find_first_not_of(line[0]), kLineBytes - 2) << "line at " << at;
    ASSERT_EQ(line.substr(kLineBytes - 2), "\r\n");
  }
}

TEST_F(DosTextTest, ConsoleWritesReachTheSinkUnchanged) {
  for (const char* name : {"CONS:", "cons:", "CONS"}) {
    m.console.clear();
    pc::FileNumber f = m.dos.open(name, OpenMode::Output);
    // The literal is split because "\x039" would be read as a single hexadecimal escape.
    m.dos.write(f, "\x1b[2J\r\nA\x03"
                   "9");
    m.dos.close(f);
    EXPECT_EQ(m.console.bytes(), "\x1b[2J\r\nA\x03"
                                 "9")
        << name;
  }
  EXPECT_EQ(m.plainScreen.bytes(), "");
  EXPECT_EQ(entriesIn(m.drive.path()), 0u) << "CONS: made a file";
  EXPECT_EQ(failureOf([&] { m.dos.open("CONS:", OpenMode::Input); }), 54);
}

TEST_F(DosTextTest, WrongUseOfAFileNumberFails) {
  m.drive.writeFile("in.txt", "abc");
  pc::FileNumber input = m.dos.open("IN.TXT", OpenMode::Input);
  pc::FileNumber output = m.dos.open("OUT.TXT", OpenMode::Output);
  pc::FileNumber records = m.dos.open("R.DAT", OpenMode::Random, pc::Share::Shared, 4);
  pc::FileNumber console = m.dos.open("CONS:", OpenMode::Output);
  // Opened last and closed with no open after it; otherwise its number could be given out again
  // and the rows for a closed file would hit a live one.
  pc::FileNumber closed = m.dos.open("IN.TXT", OpenMode::Input);
  m.dos.close(closed);

  struct Row {
    const char* what;
    std::function<void()> operation;
    int16_t failure;
  };
  const Row rows[] = {
      {"write to input", [&] { m.dos.write(input, "x"); }, 54},
      {"read from output", [&] { m.dos.readByte(output); }, 54},
      {"end test of append", [&] { m.dos.atEnd(output); }, 54},
      {"record from input", [&] { m.dos.getRecord(input, 1); }, 54},
      {"record count of output", [&] { m.dos.recordCount(output); }, 54},
      {"write to records", [&] { m.dos.write(records, "x"); }, 54},
      {"read from records", [&] { m.dos.readByte(records); }, 54},
      {"read from console", [&] { m.dos.readByte(console); }, 54},
      {"record to console", [&] { m.dos.putRecord(console, 1, "x"); }, 54},
      {"file number 0", [&] { m.dos.write(0, "x"); }, 52},
      {"file number never opened", [&] { m.dos.readByte(99); }, 52},
      {"closed file", [&] { m.dos.readByte(closed); }, 52},
      {"close twice", [&] { m.dos.close(closed); }, 52},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(failureOf(row.operation), row.failure) << row.what;
  }
  EXPECT_FALSE(m.dos.isOpen(closed));
  EXPECT_TRUE(m.dos.isOpen(input));
}

TEST_F(DosTextTest, FileNumbersReuseTheLowestFreeOne) {
  pc::FileNumber first = m.dos.open("A.TXT", OpenMode::Append);
  pc::FileNumber second = m.dos.open("B.TXT", OpenMode::Append);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 2);
  m.dos.close(first);
  EXPECT_EQ(m.dos.open("C.TXT", OpenMode::Append), 1);
}

} // namespace
