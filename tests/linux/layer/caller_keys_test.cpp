// The caller's keys as today's terminals send them, cleaned into the bytes a DOS-era
// caller's keys gave: tables per terminal, whole and cut into single bytes.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "linux/layer/CallerKeyCleaner.h"
#include "linux/layer/CallerKeysLine.h"
#include "sim/CallerPeer.h"

namespace {

using lnx::CallerKeyCleaner;

// One table row: the bytes a terminal sends and the bytes the door should get. They are
// std::string values because some rows contain a zero byte, which needs an explicit length.
struct Row {
  const char* name;
  std::string sent;
  std::string door;
};

// Everything comes out once the caller has been quiet for the pause.
std::string cleanWhole(const std::string& sent) {
  CallerKeyCleaner cleaner;
  // Kept apart from the poll so that the feed surely runs first; within a single expression the
  // order of the two calls would not be fixed.
  std::string out = cleaner.feed(sent, 0);
  return out + cleaner.poll(CallerKeyCleaner::kPauseMs);
}

std::string cleanByteByByte(const std::string& sent) {
  CallerKeyCleaner cleaner;
  std::string out;
  // Every byte arrives at time 0, so no pause falls between them and a sequence must be recognised
  // across calls. The result has to equal that of the whole string.
  for (char c : sent)
    out += cleaner.feed(std::string(1, c), 0);
  return out + cleaner.poll(CallerKeyCleaner::kPauseMs);
}

void checkRows(const std::vector<Row>& rows) {
  // Each cleaning starts with a new cleaner, so nothing held at the end of one row can leak into
  // the next.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(cleanWhole(row.sent), row.door);
    EXPECT_EQ(cleanByteByByte(row.sent), row.door);
  }
}

// A NUL or LF is dropped only directly after a CR, so "\r\n\r\n" gives two Enters while a NUL or
// LF elsewhere passes.
TEST(CallerKeys, PlainKeysAndLineEnds) {
  checkRows({
      {"letters", "hello", "hello"},
      {"DEL rubs out", "ab\x7f", "ab\b"},
      {"BS stays", "ab\b", "ab\b"},
      {"CR alone", "a\rb", "a\rb"},
      {"CR NUL (telnet)", std::string("a\r\0b", 4), "a\rb"},
      {"CR LF (line-mode pty, Windows telnet)", "a\r\nb", "a\rb"},
      {"two Enters", "\r\n\r\n", "\r\r"},
      {"LF alone stays", "a\nb", "a\nb"},
      {"NUL alone stays", std::string("a\0b", 3), std::string("a\0b", 3)},
      {"CP437 bytes", "\x82\x9b\x8f\xff", "\x82\x9b\x8f\xff"},
      {"tilde clears the pane, as typed", "~", "~"},
  });
}

// A whole sequence vanishes up to its final byte, and the text around it stays. For a paste only
// the two markers go: the "hi" between them is ordinary typing.
TEST(CallerKeys, XtermAndPuttySequencesAreDropped) {
  checkRows({
      {"arrows", "a\x1b[A\x1b[B\x1b[C\x1b[Db", "ab"},
      {"application arrows (SS3)", "a\x1bOA\x1bOBb", "ab"},
      {"Home End (xterm)", "\x1b[H\x1b[F", ""},
      {"Home End (PuTTY, VT220)", "\x1b[1~\x1b[4~", ""},
      {"Ins Del PgUp PgDn", "\x1b[2~\x1b[3~\x1b[5~\x1b[6~", ""},
      {"F1-F4 (xterm SS3)", "\x1bOP\x1bOQ\x1bOR\x1bOS", ""},
      {"F1-F4 (PuTTY default)", "\x1b[11~\x1b[12~\x1b[13~\x1b[14~", ""},
      {"F5-F12", "\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~\x1b[23~\x1b[24~", ""},
      {"Shift+Up, Ctrl+Right", "x\x1b[1;2A\x1b[1;5Cy", "xy"},
      {"Ctrl+Del, Shift+F5", "\x1b[3;5~\x1b[15;2~", ""},
      {"old xterm Shift+F1", "\x1bO2P", ""},
      {"Shift+Tab", "\x1b[Z", ""},
      {"focus in/out reports", "\x1b[I\x1b[O", ""},
      {"bracketed paste kept, markers dropped", "\x1b[200~hi\x1b[201~", "hi"},
  });
}

// After ESC [ [ one more letter belongs to the sequence; if it ended at the second bracket, F1 on
// the Linux console would type an A.
TEST(CallerKeys, SynctermVt100AndLinuxConsoleSequencesAreDropped) {
  checkRows({
      {"SyncTERM arrows, Home, End", "\x1b[A\x1b[H\x1b[K", ""},
      {"SyncTERM F-keys", "\x1bOP\x1bOt\x1b[M", ""},
      {"VT100 keypad (SS3 application mode)", "\x1bOp\x1bOq\x1bOM\x1bOn", ""},
      {"VT100 PF1-PF4", "\x1bOP\x1bOQ\x1bOR\x1bOS", ""},
      {"Linux console F1-F5", "\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E", ""},
      {"rxvt Shift+arrows", "\x1b[a\x1b[b", ""},
      {"rxvt Ctrl+Home", "\x1b[7^", ""},
  });
}

TEST(CallerKeys, EscapeAloneAndBrokenSequences) {
  // A control character breaks off a sequence and is kept: in ESC [ 1 CR A the CR passes and the A
  // after it is plain text. A second ESC lets a lone first one through, but replaces a sequence
  // already begun, so ESC ESC [ A leaves a single ESC.
  checkRows({
      {"lone ESC passes after the pause", "\x1b", "\x1b"},
      {"ESC then a letter (Alt+x)", "\x1bx", "\x1bx"},
      {"two ESCs", "\x1b\x1b", "\x1b\x1b"},
      {"ESC ESC [ A (rxvt Alt+Up)", "\x1b\x1b[A", "\x1b"},
      {"a control ends a sequence and counts", "\x1b[1\rA", "\rA"},
      {"ESC inside a sequence restarts", "\x1b[1\x1b[Bz", "z"},
      {"DEL inside a sequence rubs out", "\x1b[\x7f", "\b"},
      {"cut short at the end", "ab\x1b[1;", "ab"},
      {"a long sequence still ends at a control", "\x1b[" + std::string(40, '1') + "\rx", "\rx"},
      {"an intermediate ends SS3 and counts", "\x1bO P", " P"},
      {"ESC [ [ and no letter", "\x1b[[\rx", "\rx"},
  });
}

TEST(CallerKeys, APauseSettlesWhatWasHeld) {
  CallerKeyCleaner cleaner;
  EXPECT_EQ(cleaner.feed("\x1b", 1000), "");
  EXPECT_TRUE(cleaner.holdsEscape());
  EXPECT_EQ(cleaner.deadlineMs(), 1000 + CallerKeyCleaner::kPauseMs);
  // One millisecond before the deadline the ESC must still be held.
  EXPECT_EQ(cleaner.poll(1000 + CallerKeyCleaner::kPauseMs - 1), "");
  // The rest of a sequence within the pause joins it.
  EXPECT_EQ(cleaner.feed("[", 1050), "");
  // The D completes ESC [ D, which is dropped; with nothing held there is no deadline left to wait
  // for.
  EXPECT_EQ(cleaner.feed("D", 1100), "");
  EXPECT_EQ(cleaner.deadlineMs(), std::nullopt);

  // The same bytes after a pause are an Escape key and then text.
  EXPECT_EQ(cleaner.feed("\x1b", 2000), "");
  // The feed settles what is overdue before it looks at the new bytes, so the held ESC comes out
  // first and "[D" follows as text.
  EXPECT_EQ(cleaner.feed("[D", 2000 + CallerKeyCleaner::kPauseMs), "\x1b[D");

  // A sequence cut short gives up after the pause: the next key is the caller's.
  EXPECT_EQ(cleaner.feed("\x1b[1;", 3000), "");
  EXPECT_EQ(cleaner.poll(3000 + CallerKeyCleaner::kPauseMs), "");
  // Had the sequence still been open, this A would have been taken as its final byte and lost.
  EXPECT_EQ(cleaner.feed("A", 4000), "A");
}

TEST(CallerKeys, LineCleansSplitReadsAsWholeOnes) {
  // The line takes ownership of the peer; the raw pointer serves to type and to read what was
  // sent, and is valid only while the line lives.
  auto* peer = new sim::CallerPeer;
  uint64_t nowMs = 0;
  lnx::CallerKeysLine line(std::unique_ptr<pc::Line>(peer), [&nowMs] { return nowMs; });
  std::string got;
  auto drain = [&] {
    while (std::optional<uint8_t> byte = line.receive())
      got += static_cast<char>(*byte);
  };
  // The cuts fall inside ESC [ 1;5 C and between CR and LF, so both the open sequence and the CR
  // just seen must be remembered from one read to the next. The last ESC stays held, since the
  // clock has not moved.
  for (const char* part : {"ab\x1b", "[", "1;5", "Cc\r", "\n\x7f", "\x1b"}) {
    peer->type(part);
    drain();
  }
  EXPECT_EQ(got, "abc\r\b");
  nowMs += CallerKeyCleaner::kPauseMs;
  drain();
  EXPECT_EQ(got, "abc\r\b\x1b");
  EXPECT_FALSE(line.hasReceived());

  line.send("\x1b[2J\x7f"); // the door's bytes pass unchanged
  EXPECT_EQ(peer->takeSent(), "\x1b[2J\x7f");
}

} // namespace
