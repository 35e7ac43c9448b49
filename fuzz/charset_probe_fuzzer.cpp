// The charset question on a caller line that answers with the input, and the type-ahead
// line the door then reads. Nothing the caller typed is lost or reordered: reading through
// the TypeAheadLine gives the caller's bytes with only the (at most two) position reports
// the question took out of them. The question and its clean-up are what goes out, with as
// many blanks as the answer says were drawn.
//
// The first byte picks the form. Even: the rest is raw caller bytes. Odd: the rest is
// built into typed text and reports: 0x01 and a count N stand for N x 64 typed letters,
// another byte below 0x20 other than ESC starts a report whose row and column are the
// next two bytes, so that the expected bytes and the answer are known exactly (also when
// the caller types more than the question keeps).
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "linux/port/CharsetProbe.h"
#include "linux/line/LineWaitInterrupted.h"
#include "linux/line/LinuxLine.h"
#include "linux/wait/PollSet.h"
#include "linux/layer/TypeAheadLine.h"
#include "pc/Line.h"
#include "support/Fail.h"

namespace {

// The harness's own byte loops are not what is fuzzed: tracing their comparisons was
// most of a run.
#define NOT_TRACED __attribute__((no_sanitize("coverage")))

constexpr uint8_t kEsc = 0x1B;
constexpr uint8_t kRepeat = 0x01;
constexpr size_t kRepeatRun = 64;

// A caller whose bytes have all arrived: they are in the line's receive queue, and there
// is nothing more to wait for.
class AnsweringLine : public lnx::LinuxLine {
 public:
  AnsweringLine(std::string bytes, std::string& sent) : bytes_(std::move(bytes)), sent_(sent) {}

  NOT_TRACED std::optional<uint8_t> receive() override {
    if (at_ == bytes_.size())
      return std::nullopt;
    return static_cast<uint8_t>(bytes_[at_++]);
  }
  bool hasReceived() const override { return at_ < bytes_.size(); }
  std::size_t receivedCount() const override { return bytes_.size() - at_; }
  void send(std::string_view bytes) override { sent_ += bytes; }
  void flush() override {}
  uint8_t modemStatus() override { return pc::kLineCts | pc::kLineDsr | pc::kLineDcd; }
  void setModemControl(uint8_t) override {}
  void watch(lnx::PollSet&) override {}
  void ready(const lnx::PollSet&) override {}

 private:
  std::string bytes_;
  size_t at_ = 0;
  std::string& sent_;
};

// The interrupt the door watches: never raised here.
int quietInterrupt() {
  static const int fd = [] {
    int fds[2];
    if (::pipe(fds) != 0)
      fuzz::fail("pipe");
    return fds[0];
  }();
  return fd;
}

struct Built {
  std::string caller;   // what the caller sends
  std::string expected; // what the door should read after the question
  std::optional<lnx::LineCharset> answer;
};

std::string report(int row, int column) {
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "R";
}

// The question reads until two reports have come or the caller has typed all it keeps;
// whatever comes after stays on the line, reports and all, for the door to read.
Built build(std::string_view input) {
  Built built;
  std::vector<std::pair<int, int>> reports;
  size_t typed = 0;
  bool asking = true;
  for (size_t i = 0; i < input.size(); ++i) {
    const auto byte = static_cast<uint8_t>(input[i]);
    asking = asking && reports.size() < 2 && typed < lnx::kCharsetProbeTypeAheadBytes;
    if (byte == kEsc)
      continue; // only reports carry ESC here
    if (byte >= 0x20 || (byte == kRepeat && i + 1 < input.size())) {
      // A fast typist: kRepeat and a count stand for that many runs of 64 letters.
      const size_t count = byte >= 0x20 ? 1 : kRepeatRun * static_cast<uint8_t>(input[++i]);
      const char letter = byte >= 0x20 ? static_cast<char>(byte) : 'a';
      built.caller.append(count, letter);
      built.expected.append(count, letter);
      if (asking)
        typed = std::min(typed + count, lnx::kCharsetProbeTypeAheadBytes);
      continue;
    }
    if (i + 2 >= input.size())
      break;
    const int row = 1 + static_cast<uint8_t>(input[i + 1]);
    const int column = 1 + static_cast<uint8_t>(input[i + 2]);
    i += 2;
    built.caller += report(row, column);
    if (asking)
      reports.emplace_back(row, column);
    else
      built.expected += report(row, column);
  }
  built.answer = lnx::LineCharset::Cp437;
  if (reports.size() == 2 && reports[0].first == reports[1].first &&
      reports[1].second - reports[0].second == 1)
    built.answer = lnx::LineCharset::Utf8;
  return built;
}

NOT_TRACED bool isSubsequence(std::string_view part, std::string_view whole) {
  size_t at = 0;
  for (char c : whole)
    if (at < part.size() && part[at] == c)
      ++at;
  return at == part.size();
}

NOT_TRACED std::string allOf(pc::Line& line) {
  std::string read;
  while (std::optional<uint8_t> byte = line.receive())
    read += static_cast<char>(*byte);
  return read;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0)
    return 0;
  const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  const bool structured = (data[0] & 1) != 0;
  const Built built = structured ? build(input) : Built{std::string(input), "", std::nullopt};

  std::string sent;
  auto caller = std::make_unique<AnsweringLine>(built.caller, sent);
  lnx::CharsetProbeResult result;
  try {
    result = lnx::probeCharset(*caller, quietInterrupt(), 0);
  } catch (const lnx::LineWaitInterrupted&) {
    fuzz::fail("the question was interrupted with no interrupt raised");
  }
  lnx::TypeAheadLine line(std::move(caller), result.typed);
  const std::string read = allOf(line);
  if (line.hasReceived() || line.receivedCount() != 0)
    fuzz::fail("the type-ahead line holds bytes it does not hand out");

  const std::string question = "\x1b"
                               "7\x1b[6n\xc3\xa9\x1b[6n";
  const size_t blanks = result.charset == lnx::LineCharset::Utf8 ? 1 : 2;
  if (sent != question +
                  "\x1b"
                  "8" +
                  std::string(blanks, ' ') +
                  "\x1b"
                  "8")
    fuzz::fail("the question or its clean-up is not what went out");

  if (structured) {
    if (read != built.expected)
      fuzz::fail("the door read other bytes than the caller typed");
    if (result.charset != *built.answer)
      fuzz::fail("the answer is not what the two reports say");
    return 0;
  }
  if (!isSubsequence(read, built.caller))
    fuzz::fail("typed bytes were lost out of order or made up");
  // What was taken out is whole reports, at most two: 6..14 bytes each.
  const size_t taken = built.caller.size() - read.size();
  if (taken > 28 || (result.charset == lnx::LineCharset::Utf8 && taken < 12))
    fuzz::fail("more or less taken out of the caller's bytes than two reports");
  return 0;
}
