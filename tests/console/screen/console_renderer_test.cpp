/*
 * Checks the console's drawing at three levels. Renderer tests turn a ConsoleScreen into escape
 * sequences and feed them to an emulated terminal, so that mostly the resulting picture is
 * compared and not the bytes. Pty tests send the output through a real terminal device, where size
 * and leftover output matter. View tests put recording views behind a LinuxConsole to see when
 * frames come, in what order and how many; there the door's writes only change the screen, and a
 * flush or the machine's wait draws it.
 */
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#include <vterm.h>

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "console/screen/ConsoleScreen.h"
#include "console/screen/TerminalRenderer.h"
#include "console/views/KeySink.h"
#include "console/views/LinuxConsole.h"
#include "console/views/SysopView.h"
#include "console/views/TerminalView.h"
#include "linux/text/Utf8.h"
#include "linux/wait/MachineWait.h"
#include "support/VtScreen.h"

namespace {

using lnx::ConsoleScreen;
using lnx::TerminalRenderer;
using lnx::TerminalSize;

// What a UTF-8 terminal shows after the renderer's bytes.
class VirtualTerminal {
 public:
  // The emulator is set to UTF-8 before any input, and its screen layer is reset before use.
  // screen_ belongs to vt_ and must not be freed on its own.
  VirtualTerminal(int rows, int columns) : vt_(vterm_new(rows, columns), vterm_free) {
    vterm_set_utf8(vt_.get(), 1);
    screen_ = vterm_obtain_screen(vt_.get());
    vterm_screen_reset(screen_, 1);
  }
  void feed(const std::string& bytes) { vterm_input_write(vt_.get(), bytes.data(), bytes.size()); }
  std::string rowText(int row) const { // 1-based, trailing blanks removed, UTF-8
    std::string text;
    for (int column = 0; column < vterm_get_size_columns(); ++column) {
      VTermScreenCell cell = cellAt(row, column + 1);
      // The emulator gives 0 for a cell never written or erased; it counts as a blank.
      lnx::appendUtf8(text, cell.chars[0] == 0 ? U' ' : cell.chars[0]);
    }
    // In a row of blanks nothing is found, and npos + 1 wraps to 0, so the whole text is erased.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
  }
  // Rows and columns count from 1 here, as in the escape sequences; libvterm counts from 0.
  VTermScreenCell cellAt(int row, int column) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
    return cell;
  }
  // Counted from 0, unlike rowText and cellAt: the sequence "\x1b[3;1H" shows here as row 2,
  // column 0.
  VTermPos cursor() const {
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_.get()), &pos);
    return pos;
  }

 private:
  // A member of this class in spite of its library-like name; vterm_get_size hands back both
  // dimensions through pointers.
  int vterm_get_size_columns() const {
    int rows = 0, columns = 0;
    vterm_get_size(vt_.get(), &rows, &columns);
    return columns;
  }
  std::unique_ptr<VTerm, void (*)(VTerm*)> vt_;
  VTermScreen* screen_ = nullptr;
};

// Reads only what is already waiting and does not block, so the drawing must be done before the
// call. An empty result means nothing was written.
std::string drain(int fd) {
  std::string out;
  char buffer[4096];
  pollfd ready{fd, POLLIN, 0};
  while (::poll(&ready, 1, 0) > 0 && (ready.revents & POLLIN)) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) {
      break;
    }
    out.append(buffer, static_cast<size_t>(n));
  }
  return out;
}

const TerminalSize kFits{25, 80};

TEST(TerminalRenderer, FirstFrameClearsAndDrawsGlyphsAndColors) {
  ConsoleScreen screen;
  // The door writes CP437: C0 and C4 are the corner and the line, FA the middle dot and 01 the
  // smiling face, which the renderer must turn into UTF-8.
  screen.write("\x1b[1;1H\x1b[1;33;44m\xC0\xC4\xC4\xC4> \xFA\x1b[0m\x1b[2;5H\x01\x1b[3;1H");
  // No descriptor is needed here, since frame only returns the bytes; render is what writes them.
  TerminalRenderer renderer(-1);
  std::string frame = renderer.frame(screen, kFits);
  // Searching backwards from position 0 can match only at the start, so this checks that the frame
  // begins with reset, home and clear.
  EXPECT_EQ(frame.rfind("\x1b[0m\x1b[H\x1b[2J", 0), 0u);

  VirtualTerminal terminal(25, 80);
  terminal.feed(frame);
  EXPECT_EQ(terminal.rowText(1), "└───> ·");
  EXPECT_EQ(terminal.rowText(2), "    ☺");
  VTermScreenCell corner = terminal.cellAt(1, 1);
  // The color is a union, so its index may be read only once it is known to be a palette color.
  ASSERT_TRUE(VTERM_COLOR_IS_INDEXED(&corner.fg));
  EXPECT_EQ(corner.fg.indexed.idx, 11); // bright yellow (aixterm 93)
  EXPECT_EQ(corner.bg.indexed.idx, 4);  // blue
  EXPECT_EQ(terminal.cursor().row, 2);  // (3, 1), counted from 0
  EXPECT_EQ(terminal.cursor().col, 0);
}

TEST(TerminalRenderer, OnlyChangedCellsAreWritten) {
  ConsoleScreen screen;
  screen.write("\x1b[5;10HHello");
  TerminalRenderer renderer(-1);
  VirtualTerminal terminal(25, 80);
  terminal.feed(renderer.frame(screen, kFits));

  EXPECT_EQ(renderer.frame(screen, kFits), "") << "nothing changed";

  screen.write("\x1b[5;10HJ");
  std::string change = renderer.frame(screen, kFits);
  // The cursor move "\x1b[5;10H" and the letter take 8 bytes; the limit leaves room for colors but
  // not for a redrawn screen.
  EXPECT_LE(change.size(), 24u) << change;
  terminal.feed(change);
  EXPECT_EQ(terminal.rowText(5), "         Jello");
  EXPECT_EQ(terminal.cursor().row, 4);
  // Column 11 counted from 1, just after the J, where the door's own cursor stands.
  EXPECT_EQ(terminal.cursor().col, 10);
}

TEST(TerminalRenderer, WrappedNameTagLooksAsOnThePc) {
  ConsoleScreen screen;
  const std::string name = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmn"; // 40 bytes
  // The arrow and two blanks fill columns 41 to 47, so 33 letters of the name fit in columns 48 to
  // 80 and the last 7 wrap. The label then covers columns 68 to 77 and leaves "efg" showing behind
  // it.
  screen.write("\x1b[1;41H\xC0\xC4\xC4\xC4>  " + name + "\x1b[1;68H ~=CLR SCN");
  TerminalRenderer renderer(-1);
  VirtualTerminal terminal(25, 80);
  terminal.feed(renderer.frame(screen, kFits));
  EXPECT_EQ(terminal.rowText(1), std::string(40, ' ') + "└───>  ABCDEFGHIJKLMNOPQRST ~=CLR SCNefg");
  EXPECT_EQ(terminal.rowText(2), "hijklmn");
}

TEST(TerminalRenderer, ShortTerminalShowsTheDoorRowsOnly) {
  ConsoleScreen screen;
  screen.write("\x1b[24;1Hbanner\x1b[25;1Hlast");
  TerminalRenderer renderer(-1);
  std::string frame = renderer.frame(screen, TerminalSize{24, 80});
  // A terminal moves the cursor to its last row when asked for one beyond it, so row 25 would land
  // on the banner.
  EXPECT_EQ(frame.find("\x1b[25;"), std::string::npos);
  VirtualTerminal terminal(24, 80);
  terminal.feed(frame);
  EXPECT_EQ(terminal.rowText(24), "banner");
  EXPECT_EQ(terminal.rowText(1), ""); // nothing scrolled
}

TEST(TerminalRenderer, FinishLeavesTheCursorBelowThePicture) {
  ConsoleScreen screen;
  screen.write("\x1b[24;1Hbanner\x1b[2;1H");
  TerminalRenderer renderer(-1);
  renderer.frame(screen, kFits);
  // The cursor was on row 2, but the end goes to the lowest row with text, 24, and then a line
  // further, so that a shell prompt does not land in the picture.
  EXPECT_EQ(renderer.finishing(screen), "\x1b[0m\x1b[24;1H\r\n");
}

// A piece of what the door writes, chosen at random: cursor moves, colors, text with
// CP437 glyphs and controls, erases, line feeds that scroll.
std::string randomPiece(std::mt19937& random) {
  // Both ends are included. The standard leaves the distribution's method to the library, so a
  // seed gives the same pieces only with the same standard library.
  auto number = [&random](int low, int high) {
    return std::uniform_int_distribution(low, high)(random);
  };
  // Numbers 4 to 6 fall to the default, so text comes up three times in seven.
  switch (number(0, 6)) {
  case 0:
    // Goes one past the 25 rows and 80 columns, to try positions off the screen as well.
    return "\x1b[" + std::to_string(number(1, 26)) + ";" + std::to_string(number(1, 81)) + "H";
  case 1: {
    // The index limits below, 15 here and 9 for the erases, are the arrays' last places; they must
    // change with the arrays.
    static const int kRenditions[] = {0, 1, 5, 7, 30, 31, 33, 34, 37, 39, 40, 42, 44, 46, 47, 49};
    return "\x1b[" + std::to_string(kRenditions[number(0, 15)]) + ";" +
           std::to_string(kRenditions[number(0, 15)]) + "m";
  }
  case 2: {
    static const char* const kErases[] = {"\x1b[K",  "\x1b[1K", "\x1b[2K", "\x1b[J", "\x1b[1J",
                                          "\x1b[2J", "\x1b[3A", "\x1b[2C", "\x1b[s", "\x1b[u"};
    return kErases[number(0, 9)];
  }
  case 3:
    return "\r\n";
  default: {
    std::string text;
    for (int length = number(1, 12); length > 0; --length) {
      // Of ten values, one gives a control, three the upper half and six plain ASCII. The controls
      // stop at 0x1A because 0x1B would begin an escape sequence.
      const int kind = number(0, 9);
      text += static_cast<char>(kind == 0  ? number(0x01, 0x1A) // a control or a PC glyph
                                : kind < 4 ? number(0x80, 0xFF) // CP437's upper half
                                           : number(0x20, 0x7E));
    }
    return text;
  }
  }
}

// Frames drawn one after another, each after a few random writes (an escape sequence may
// be cut between two), leave the terminal showing what one full frame of the final
// screen shows: every row's text and colors, and the cursor.
TEST(TerminalRenderer, IncrementalFramesEndAsAFullRedraw) {
  for (unsigned seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    ConsoleScreen screen;
    TerminalRenderer incremental(-1);
    // Keeps what all 60 frames drew, so a cell the renderer wrongly left out stays wrong until
    // something redraws it.
    scenario::VtScreen drawnBit;
    for (int frame = 0; frame < 60; ++frame) {
      for (int writes = std::uniform_int_distribution(1, 4)(random); writes > 0; --writes) {
        const std::string piece = randomPiece(random);
        // Both ends are possible, so either part may be empty; a cut in the middle makes the
        // screen carry a half-read sequence over to the next write.
        const auto cut = std::uniform_int_distribution<std::size_t>(0, piece.size())(random);
        if (std::uniform_int_distribution(0, 9)(random) == 0) {
          screen.writePlain(piece);
        } else {
          screen.write(piece.substr(0, cut));
          screen.write(piece.substr(cut));
        }
      }
      drawnBit.feedUtf8(incremental.frame(screen, kFits));
    }
    scenario::VtScreen drawnWhole;
    // A new renderer remembers no earlier frame, so it draws the whole screen and serves as the
    // measure for the other.
    drawnWhole.feedUtf8(TerminalRenderer(-1).frame(screen, kFits));
    for (int row = 1; row <= ConsoleScreen::kRows; ++row) {
      SCOPED_TRACE("row " + std::to_string(row));
      EXPECT_EQ(drawnBit.text(row), drawnWhole.text(row));
      EXPECT_EQ(drawnBit.foregrounds(row), drawnWhole.foregrounds(row));
      EXPECT_EQ(drawnBit.backgrounds(row), drawnWhole.backgrounds(row));
    }
    EXPECT_EQ(drawnBit.cursorRow(), drawnWhole.cursorRow());
    EXPECT_EQ(drawnBit.cursorColumn(), drawnWhole.cursorColumn());
  }
}

// A copy of a screen shares its rows' stamps: a renderer that drew the original draws
// only what the copy changed, and a screen of its own is never taken for another.
TEST(TerminalRenderer, RowStampsTellRowsApartAcrossScreens) {
  ConsoleScreen original;
  original.write("\x1b[3;1Hthird\x1b[4;1Hfourth");
  TerminalRenderer renderer(-1);
  VirtualTerminal terminal(25, 80);
  terminal.feed(renderer.frame(original, kFits));
  // Row 3 keeps the stamp the renderer has already drawn; only row 4 gets a new one.
  ConsoleScreen copy = original;
  copy.write("\x1b[4;1HFOURTH");
  terminal.feed(renderer.frame(copy, kFits));
  EXPECT_EQ(terminal.rowText(3), "third");
  EXPECT_EQ(terminal.rowText(4), "FOURTH");
  // If stamps were counted afresh for each screen, this one's untouched row 4 could pass for a row
  // already drawn, and "FOURTH" would stay.
  ConsoleScreen other;
  other.write("\x1b[3;1Hthird");
  terminal.feed(renderer.frame(other, kFits));
  EXPECT_EQ(terminal.rowText(3), "third");
  EXPECT_EQ(terminal.rowText(4), "") << "the other screen's row 4 is blank";
}

// The renderer writes to the slave end, as to a real terminal, and the test reads the master end.
class PtyRenderer : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
    termios raw{};
    ASSERT_EQ(tcgetattr(slave_, &raw), 0);
    cfmakeraw(&raw); // the console's terminal is raw in use: no CR added to LF
    ASSERT_EQ(tcsetattr(slave_, TCSANOW, &raw), 0);
    setSize(25, 80);
  }
  void TearDown() override {
    ::close(master_);
    ::close(slave_);
  }
  void setSize(int rows, int columns) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    // Both ends of a pty share one size, so setting it on the master is what the renderer finds on
    // the slave.
    ASSERT_EQ(ioctl(master_, TIOCSWINSZ, &size), 0);
  }
  int master_ = -1;
  int slave_ = -1;
};

TEST_F(PtyRenderer, SmallTerminalGetsAMessageUntilItGrows) {
  ConsoleScreen screen;
  screen.write("\x1b[3;3Hchat text");
  TerminalRenderer renderer(slave_);

  setSize(20, 60);
  renderer.render(screen);
  std::string shown = drain(master_);
  EXPECT_NE(shown.find("Terminal too small"), std::string::npos);
  EXPECT_EQ(shown.find("chat text"), std::string::npos);
  renderer.render(screen);
  EXPECT_EQ(drain(master_), "") << "the message is written once per size";

  // The message still covers the terminal, so growing must clear it and draw the whole screen, not
  // only the changes.
  setSize(30, 100);
  renderer.render(screen);
  shown = drain(master_);
  EXPECT_NE(shown.find("\x1b[2J"), std::string::npos);
  EXPECT_NE(shown.find("chat text"), std::string::npos);
}

struct NoKeys : lnx::KeySink {
  void typed(std::string_view) override {}
};

TEST_F(PtyRenderer, ConsoleDrawsOnFlushAndLeavesTheTerminalAtTheEnd) {
  lnx::MachineWait wait;
  NoKeys keys;
  // The wait, the keys and the view are made outside the block, so they outlive the console that
  // uses them; its destructor still writes to the view.
  lnx::TerminalView view(slave_, keys);
  {
    lnx::LinuxConsole console(wait);
    console.addView(view);
    console.write("\x1b[2;1HA");
    console.write("B");
    console.flush();
    VirtualTerminal terminal(25, 80);
    // Takes the frame out of the pty, so the last check sees only what the console's destructor
    // wrote.
    terminal.feed(drain(master_));
    EXPECT_EQ(terminal.rowText(2), "AB");
  }
  // The same ending as the renderer's finishing, with row 2 as the lowest row holding text.
  EXPECT_EQ(drain(master_), "\x1b[0m\x1b[2;1H\r\n");
}

// With no view added, the write is not even put on the screen: row 2 stays blank although an A was
// written.
TEST_F(PtyRenderer, AConsoleWithoutViewsDrawsNothing) {
  lnx::MachineWait wait;
  NoKeys keys;
  lnx::TerminalView view(slave_, keys);
  {
    lnx::LinuxConsole console(wait);
    console.write("\x1b[2;1HA");
    console.flush();
    EXPECT_EQ(console.screen().rowText(2)[0], ' ') << "a screen nobody draws or reads is not kept";
    EXPECT_FALSE(console.frameDueMicroseconds().has_value()) << "no view waits for a frame";
  }
  EXPECT_EQ(drain(master_), "");
}

// No flush comes before the end, so there is no picture to leave: even the closing reset and line
// feed must be missing.
TEST_F(PtyRenderer, ATerminalNeverDrawnOnIsLeftUntouched) {
  lnx::MachineWait wait;
  NoKeys keys;
  lnx::TerminalView view(slave_, keys);
  {
    lnx::LinuxConsole console(wait);
    console.addView(view);
  }
  EXPECT_EQ(drain(master_), "");
}

// A view that records what the console asks of it.
struct RecordingView : lnx::SysopView {
  bool attached() const override { return true; }
  bool everAttached() const override { return true; }
  std::optional<TerminalSize> size() const override { return std::nullopt; }
  // Hands the request over and clears it, so that one request brings one frame.
  bool takeFrameRequest() override { return std::exchange(request, false); }
  void render(const ConsoleScreen& screen, const std::string& text) override {
    // The first character of row 2 and the status line, as "A|s1", are enough to tell the frames
    // of these tests apart.
    frames.push_back(screen.rowText(2).substr(0, 1) + "|" + text);
  }
  void finish(const ConsoleScreen&) override { ++finishes; }
  bool request = false;
  std::vector<std::string> frames;
  int finishes = 0;
};

TEST(LinuxConsoleViews, EveryViewGetsEveryFrameAndOneFarewell) {
  lnx::MachineWait wait;
  RecordingView first;
  RecordingView second;
  std::string status = "s1";
  {
    lnx::LinuxConsole console(wait);
    console.setStatusSource([&status](std::string& text) { text = status; });
    console.addView(first);
    console.addView(second);
    console.write("\x1b[2;1HA"); // the first output is drawn at the flush
    console.flush();
    EXPECT_EQ(first.frames, std::vector<std::string>{"A|s1"}) << "nothing new to draw";
    // Set on the second view only; the first must get the same frame, which makes its second
    // "A|s1".
    second.request = true; // one view asks for a frame: every view is drawn
    console.flush();
    status = "s2"; // a changed status line is a frame too
    console.flush();
    console.finish();
  }
  const std::vector<std::string> frames = {"A|s1", "A|s1", "A|s2"};
  EXPECT_EQ(first.frames, frames);
  EXPECT_EQ(second.frames, frames);
  // finish was called by hand before the block ended, so the destructor must not say farewell
  // again.
  EXPECT_EQ(first.finishes, 1) << "the destructor finishes no second time";
  EXPECT_EQ(second.finishes, 1);
}

// A line's send, as the machine's wait sees it: a party that joins before the console.
struct RecordingLine : lnx::WaitParty {
  // The line and the view below write to one log, which is how their order can be checked.
  explicit RecordingLine(std::vector<std::string>& log) : log(log) {}
  void beforeLook() override { log.push_back("line sent"); }
  std::vector<std::string>& log;
};

struct LoggingView : RecordingView {
  explicit LoggingView(std::vector<std::string>& log) : log(log) {}
  void render(const ConsoleScreen& screen, const std::string& text) override {
    // The frame is recorded in the base class too, so a test can count frames as well as read the
    // log.
    RecordingView::render(screen, text);
    log.push_back("frame " + screen.rowText(2).substr(0, 2));
  }
  std::vector<std::string>& log;
};

// The door's writes draw nothing: the frame comes at the wait, after the lines have sent,
// and shows every piece the door wrote (a cursor move and its letter together).
TEST(LinuxConsoleViews, AFrameComesAtTheWaitAfterTheLinesAndWhole) {
  lnx::MachineWait wait(0);
  std::vector<std::string> log;
  RecordingLine line(log);
  // Joined before the console is made, so its turn at each wait comes first and the caller's bytes
  // are not held up by drawing.
  wait.join(line);
  LoggingView view(log);
  lnx::LinuxConsole console(wait);
  console.addView(view);
  console.write("\x1b[2;1H");
  console.write("A");
  console.write("B");
  EXPECT_TRUE(log.empty()) << "no frame inside the door's routine";
  wait.pass();
  EXPECT_EQ(log, (std::vector<std::string>{"line sent", "frame AB"}));
}

// A paste: the door writes all the time and looks at the wait without waiting; frames come
// at looks, no more often than the frame interval, never one a byte.
TEST(LinuxConsoleViews, ABurstDrawsAtTheFrameRate) {
  lnx::MachineWait wait(0);
  std::vector<std::string> log;
  LoggingView view(log);
  lnx::LinuxConsole console(wait);
  console.addView(view);
  console.write("\x1b[2;1HA");
  wait.pass();
  ASSERT_EQ(view.frames.size(), 1u);
  for (int i = 0; i < 200; ++i) {
    console.write("B");
    // Called directly, as the wait would do it, so the loop takes no waiting time of its own.
    console.beforeLook();
  }
  // One frame is from the pass above; a second is allowed in case a frame interval runs out during
  // the loop.
  EXPECT_LE(view.frames.size(), 2u) << "the writes came within a frame interval";
}

struct UnwatchedView : RecordingView {
  bool attached() const override { return false; }
};

// The status line's text is made only when a sysop is at a view to be shown it.
TEST(LinuxConsoleViews, NoStatusTextIsMadeWithoutASysop) {
  lnx::MachineWait wait(0);
  int asked = 0;
  {
    lnx::LinuxConsole console(wait);
    // Counts the calls, since the text itself would not show whether it was made for nothing.
    console.setStatusSource([&asked](std::string& text) {
      ++asked;
      text = "status";
    });
    console.write("\x1b[2;1HA");
    wait.pass();
    console.flush();
    EXPECT_EQ(asked, 0) << "no view";
    UnwatchedView nobody;
    console.addView(nobody);
    wait.pass();
    console.flush();
    EXPECT_EQ(asked, 0) << "no sysop at the view";
    // The view was declared after the console and is destroyed before it. Finishing here says the
    // farewell while the view still exists, so the destructor need not call it.
    console.finish();
  }
}

} // namespace
