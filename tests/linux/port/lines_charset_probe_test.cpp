// Asking a telnet caller's terminal for its character set: against libvterm as the
// caller's terminal (in UTF-8 mode, in 8-bit mode, or one that never answers), on a real
// loopback telnet line.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vterm.h>

#include "linux/port/CharsetProbe.h"
#include "linux/text/CursorReportReader.h"
#include "linux/port/OpenLine.h"
#include "linux/line/StreamLine.h"
#include "linux/net/TelnetCodec.h"
#include "linux/layer/TypeAheadLine.h"
#include "linux/text/Utf8.h"
#include "support/LinePeer.h"

namespace {

using lnx::LineCharset;
using namespace std::string_view_literals;

enum class Terminal { Utf8, EightBit, Silent };

// The caller: a telnet client with a terminal behind it. It shows what comes (telnet
// commands taken out), answers our options, and sends what the terminal answers with
// the options' replies and the bytes the caller typed mixed in. Runs on its own thread
// until the line closes or a read waits too long.
class CallerTerminal {
 public:
  CallerTerminal(Terminal kind, std::string typed) : kind(kind), typed(std::move(typed)) {
    vt = vterm_new(24, 80);
    vterm_set_utf8(vt, kind == Terminal::Utf8 ? 1 : 0);
    screen = vterm_obtain_screen(vt);
    vterm_screen_reset(screen, 1);
    vterm_output_set_callback(vt, &CallerTerminal::answered, this);
    // What the screen showed before the call reached the door; the cursor after "ab".
    feedTerminal("line one\r\nab");
  }
  ~CallerTerminal() {
    if (thread.joinable()) {
      thread.join();
    }
    if (fd >= 0) {
      close(fd);
    }
    vterm_free(vt);
  }

  void connectTo(uint16_t port) {
    fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    thread = std::thread([this] { run(); });
  }

  // After the line has closed: the caller's screen and cursor.
  std::string row(int row) {
    finish();
    std::string text;
    for (int column = 0; column < 80; ++column) {
      VTermScreenCell cell;
      vterm_screen_get_cell(screen, VTermPos{row - 1, column}, &cell);
      lnx::appendUtf8(text, cell.chars[0] == 0 ? U' ' : cell.chars[0]);
    }
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }
  VTermPos cursor() {
    finish();
    VTermPos at{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt), &at);
    return at;
  }

 private:
  static void answered(const char* bytes, size_t length, void* self) {
    static_cast<CallerTerminal*>(self)->replies.append(bytes, length);
  }

  void finish() {
    if (thread.joinable()) {
      thread.join();
    }
  }

  void feedTerminal(std::string_view bytes) { vterm_input_write(vt, bytes.data(), bytes.size()); }

  void run() {
    for (;;) {
      std::string wire = linetest::readSome(fd);
      if (wire.empty()) {
        return;
      }
      feedTerminal(withoutTelnetCommands(wire));
      if (kind == Terminal::Silent || replies.empty()) {
        continue;
      }
      // The options' replies split the first report; the typed bytes come before it.
      std::string out = typed;
      typed.clear();
      if (!optionsAnswered) {
        out += replies.substr(0, 3) + std::string(kOptionReplies) + replies.substr(3);
        optionsAnswered = true;
      } else {
        out += replies;
      }
      replies.clear();
      linetest::writeAll(fd, out);
    }
  }

  // The door sends only three-byte commands and no IAC in data while it asks.
  static std::string withoutTelnetCommands(std::string_view wire) {
    std::string data;
    for (std::size_t i = 0; i < wire.size(); ++i) {
      if (static_cast<uint8_t>(wire[i]) == lnx::kTelnetIac) {
        i += 2;
      } else {
        data += wire[i];
      }
    }
    return data;
  }

  static constexpr std::string_view kOptionReplies =
      "\xff\xfd\x01\xff\xfd\x03\xff\xfb\x03\xff\xfd\x00\xff\xfb\x00\xff\xf1"sv;

  Terminal kind;
  std::string typed;
  VTerm* vt;
  VTermScreen* screen;
  std::string replies;
  bool optionsAnswered = false;
  int fd = -1;
  std::thread thread;
};

struct ProbedCall {
  std::unique_ptr<lnx::LinuxLine> line;
  LineCharset chosen = LineCharset::Auto;
  std::chrono::milliseconds took{};
};

ProbedCall answerAutoLine(CallerTerminal& caller) {
  ProbedCall call;
  lnx::LineHooks hooks;
  hooks.listening = [&caller](uint16_t port) { caller.connectTo(port); };
  std::chrono::steady_clock::time_point answeredAt;
  hooks.answered = [&answeredAt](const std::string&) {
    answeredAt = std::chrono::steady_clock::now();
  };
  hooks.charsetChosen = [&call](LineCharset charset) { call.chosen = charset; };
  call.line = lnx::openLine(lnx::parseLineSetting("telnet-listen:127.0.0.1:0,auto"), hooks);
  call.took = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - answeredAt);
  return call;
}

TEST(CharsetProbe, TerminalIsAskedAndNothingOfTheQuestionStays) {
  struct Row {
    Terminal terminal;
    LineCharset expected;
  };
  for (const Row& row :
       {Row{Terminal::Utf8, LineCharset::Utf8}, Row{Terminal::EightBit, LineCharset::Cp437}}) {
    CallerTerminal caller(row.terminal, "");
    ProbedCall call = answerAutoLine(caller);
    EXPECT_EQ(call.chosen, row.expected);
    EXPECT_LT(call.took.count(), lnx::kCharsetProbeBoundMs); // answered, not timed out

    // The door's bytes now reach the caller as that terminal needs them.
    call.line->send("\xb3\xfa");
    call.line->flush();
    call.line.reset();
    EXPECT_EQ(caller.row(1), "line one");
    EXPECT_EQ(caller.row(2), row.expected == LineCharset::Utf8 ? "ab\u2502\u00b7" : "ab3z");
    EXPECT_EQ(caller.cursor().row, 1);
    EXPECT_EQ(caller.cursor().col, 4);
  }
}

TEST(CharsetProbe, TerminalThatNeverAnswersIsCp437WithinTheBound) {
  CallerTerminal caller(Terminal::Silent, "");
  ProbedCall call = answerAutoLine(caller);
  EXPECT_EQ(call.chosen, LineCharset::Cp437);
  EXPECT_GE(call.took.count(), lnx::kCharsetProbeBoundMs - 50);
  // Gives up at the bound, not later; the slack is for a loaded machine only.
  EXPECT_LT(call.took.count(), 5 * lnx::kCharsetProbeBoundMs);
  call.line.reset();
  EXPECT_EQ(caller.row(2), "ab"); // both glyphs blanked again
  EXPECT_EQ(caller.cursor().col, 2);
}

TEST(CharsetProbe, WhatTheCallerTypesMeanwhileReachesTheDoor) {
  struct Row {
    Terminal terminal;
    std::string typed;
    std::string door;
  };
  const Row rows[] = {
      // The caller's arrow key is cleaned away as on any line; a lone ESC passes.
      {Terminal::Utf8, "hi\x1b[A\u00e9\x1bx", "hi\x82\x1bx"},
      {Terminal::EightBit, "hi\x1b[A\x82", "hi\x82"},
  };
  for (const Row& row : rows) {
    CallerTerminal caller(row.terminal, row.typed);
    ProbedCall call = answerAutoLine(caller);
    EXPECT_EQ(linetest::receiveBytes(*call.line, row.door.size()), row.door);
    EXPECT_FALSE(call.line->hasReceived());
  }
}

// A caller whose bytes are all there at once, as in a socket's buffer: the test sees
// how far the probe has read.
class WaitingBytesLine : public lnx::LinuxLine {
 public:
  explicit WaitingBytesLine(std::string bytes) : bytes(std::move(bytes)) {}
  std::optional<uint8_t> receive() override {
    if (taken == bytes.size()) {
      return std::nullopt;
    }
    return static_cast<uint8_t>(bytes[taken++]);
  }
  bool hasReceived() const override { return taken < bytes.size(); }
  void send(std::string_view) override {}
  void flush() override {}
  uint8_t modemStatus() override { return pc::kLineCts | pc::kLineDsr | pc::kLineDcd; }
  void setModemControl(uint8_t) override {}
  void watch(lnx::PollSet&) override {}
  void ready(const lnx::PollSet&) override {}

  const std::string bytes;
  std::size_t taken = 0;
};

TEST(CharsetProbe, AFloodWhileAskingIsLeftOnTheLine) {
  constexpr std::size_t kKept = lnx::kCharsetProbeTypeAheadBytes;
  const std::string answers = "\x1b[2;3R\x1b[2;4R"; // a UTF-8 terminal's
  struct Row {
    const char* name;
    std::string sent;
    LineCharset expected;
    std::size_t typed;
  };
  const Row rows[] = {
      {"typed up to the bound, then the answers", std::string(kKept - 1, 'a') + answers,
       LineCharset::Utf8, kKept - 1},
      {"a flood before the answers", std::string(1 << 20, 'a') + answers, LineCharset::Cp437,
       kKept},
      // and the ESC that might still have begun a report
      {"a flood of unfinished reports", std::string(1 << 20, '\x1b'), LineCharset::Cp437,
       kKept + 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto owned = std::make_unique<WaitingBytesLine>(row.sent);
    WaitingBytesLine& caller = *owned;
    lnx::CharsetProbeResult probe = lnx::probeCharset(caller, -1, 100);
    EXPECT_EQ(probe.charset, row.expected);
    EXPECT_EQ(probe.typed.size(), row.typed);
    EXPECT_LE(caller.taken, kKept + answers.size()) << "read on past what it keeps";

    // The door gets every byte, in order: the kept ones, then the line's.
    lnx::TypeAheadLine line(std::move(owned), std::move(probe.typed));
    std::string door;
    while (std::optional<uint8_t> byte = line.receive()) {
      door += static_cast<char>(*byte);
    }
    const std::string expected =
        row.expected == LineCharset::Utf8 ? row.sent.substr(0, row.typed) : row.sent;
    EXPECT_EQ(door.size(), expected.size());
    EXPECT_TRUE(door == expected);
  }
}

TEST(CharsetProbe, StoppingTheDoorEndsTheWait) {
  int ends[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
  lnx::StreamLine line(ends[0], ends[0], lnx::ByteStream::Ownership::Owned);
  int stop = eventfd(1, EFD_CLOEXEC);
  EXPECT_THROW(lnx::probeCharset(line, stop), lnx::LineWaitInterrupted);
  close(stop);
  close(ends[1]);
}

TEST(CursorReportReader, ReportsArePickedOutOfTypedBytes) {
  struct Row {
    std::string in;
    int reports;
    int row, column; // of the last report
    std::string typed;
  };
  const Row rows[] = {
      {"\x1b[12;40R", 1, 12, 40, ""},
      {"a\x1b[1;2Rb\x1b[1;3Rc", 2, 1, 3, "abc"},
      {"\x1b[A\x1b[1;5R", 1, 1, 5, "\x1b[A"},                      // an arrow key first
      {"\x1b\x1b[2;2R", 1, 2, 2, "\x1b"},                          // ESC typed, then the report
      {"\x1b[;2R\x1b[2;R\x1bO", 0, 0, 0, "\x1b[;2R\x1b[2;R\x1bO"}, // not reports
      {"\x1b[123456;1R", 0, 0, 0, "\x1b[123456;1R"},               // no terminal is that tall
      {"\x1b[3;4", 0, 0, 0, "\x1b[3;4"},                           // cut off: kept as typed
  };
  for (const Row& row : rows) {
    lnx::CursorReportReader reader;
    int reports = 0;
    for (char c : row.in) {
      reports += reader.take(static_cast<uint8_t>(c)) ? 1 : 0;
    }
    reader.endReport();
    EXPECT_EQ(reports, row.reports) << row.in;
    if (reports > 0) {
      EXPECT_EQ(reader.report().row, row.row) << row.in;
      EXPECT_EQ(reader.report().column, row.column) << row.in;
    }
    EXPECT_EQ(reader.takeTyped(), row.typed) << row.in;
  }
}

} // namespace
