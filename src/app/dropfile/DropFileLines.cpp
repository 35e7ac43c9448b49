/*
 * Splits a drop file's text into trimmed lines once, in the constructor, and gives them out by
 * line number, counted from 1. The typed getters all fetch their line through text(), which
 * refuses a number the file does not reach. Complaints about a line go through reject(), so they
 * name the file kind and line. Values are decoded only when asked for, so a malformed line that
 * nobody reads causes no error.
 */
#include "app/dropfile/DropFileLines.h"

#include <cctype>
#include <charconv>

#include "app/dropfile/DropFileError.h"

namespace lnx {
namespace {

constexpr char kDosEndOfFile = 0x1A;

// Dropping the carriage return makes DOS and Unix line ends read alike; blanks inside the line
// stay.
std::string trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) {
    return {};
  }
  const auto last = text.find_last_not_of(" \t\r");
  return std::string(text.substr(first, last - first + 1));
}

} // namespace

DropFileLines::DropFileLines(std::string_view text, std::string fileKind)
    : kind(std::move(fileKind)) {
  if (text.size() > kMaxBytes) {
    throw DropFileError(kind + ": too large for a drop file");
  }
  // Without the end-of-file mark, find gives npos and the whole text is kept.
  text = text.substr(0, text.find(kDosEndOfFile));
  while (!text.empty()) {
    const auto end = text.find('\n');
    lines.push_back(trimmed(text.substr(0, end)));
    // A last line without a newline still counts, and a final newline adds no empty line: "a\nb"
    // and "a\nb\n" both give two, while "a\n\nb" gives three.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
}

void DropFileLines::reject(std::size_t number, const std::string& why) const {
  throw DropFileError(kind + " line " + std::to_string(number) + ": " + why);
}

const std::string& DropFileLines::text(std::size_t number) const {
  if (!has(number)) {
    reject(number, "missing (the file has " + std::to_string(lines.size()) + " lines)");
  }
  return lines[number - 1];
}

// Read as door libraries read them: a blank line is 0, a sign may lead, and whatever
// follows the digits is passed over ("45.0" is 45, "57600 BAUD,N,8,1" is 57600). A line
// with no digits at all is no number.
int64_t DropFileLines::number(std::size_t number, int64_t low, int64_t high) const {
  // A blank line arrives as 0, so it is refused wherever low is above 0.
  const int64_t value = leadingDigits(number);
  if (value < low || value > high) {
    reject(number,
           std::to_string(value) + " is not " + std::to_string(low) + ".." + std::to_string(high));
  }
  return value;
}

int64_t DropFileLines::leadingDigits(std::size_t number) const {
  const std::string& line = text(number);
  if (line.empty()) {
    return 0;
  }
  const char* begin = line.data();
  const char* end = line.data() + line.size();
  const bool negative = *begin == '-';
  if (*begin == '+' || *begin == '-') {
    ++begin;
  }
  // Parsed unsigned with the sign already taken off, so a second sign, as in "+-5", is no number.
  uint64_t magnitude = 0;
  const std::errc error = std::from_chars(begin, end, magnitude).ec;
  // Holding the magnitude to INT64_MAX keeps the cast and the negation below from overflowing; the
  // lowest int64_t is therefore refused as too large.
  if (error == std::errc::result_out_of_range ||
      (error == std::errc() && magnitude > uint64_t{INT64_MAX})) {
    reject(number, "the number " + quoted(number) + " is too large");
  }
  if (error != std::errc()) {
    reject(number, "expected a number, not " + quoted(number));
  }
  return negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
}

int32_t DropFileLines::comPort(std::size_t number) const {
  std::string line = text(number);
  if (!line.empty() && line.back() == ':') {
    line.pop_back();
  }
  // Allows "COM" and one to three more characters once a single closing colon is gone: "COM1:" is
  // 1, while "COM0:STDIO" is too long.
  if (line.size() < 4 || line.size() > 6 ||
      std::toupper(static_cast<unsigned char>(line[0])) != 'C' ||
      std::toupper(static_cast<unsigned char>(line[1])) != 'O' ||
      std::toupper(static_cast<unsigned char>(line[2])) != 'M') {
    reject(number, "expected a port as COMn, not " + quoted(number));
  }
  int32_t port = 0;
  auto [stop, error] = std::from_chars(line.data() + 3, line.data() + line.size(), port);
  // The digits must reach the end of the line, so "COM1X" is refused; the sign test is needed
  // because from_chars accepts the minus in "COM-1".
  if (error != std::errc() || stop != line.data() + line.size() || port < 0) {
    reject(number, "expected a port as COMn, not " + quoted(number));
  }
  return port;
}

// Makes a line fit for an error message: control bytes, bytes from 0x7F up, quotes and backslashes
// are shown as hexadecimal, so an escape byte appears as \x1B. The limit counts bytes of the line,
// not the longer escaped text.
std::string DropFileLines::quoted(std::size_t number) const {
  const std::string& line = text(number);
  std::string shown = "\"";
  for (std::size_t i = 0; i < line.size() && i < kQuotedBytes; ++i) {
    const auto byte = static_cast<unsigned char>(line[i]);
    if (byte < 0x20 || byte >= 0x7F || byte == '\\' || byte == '"') {
      constexpr char kHex[] = "0123456789ABCDEF";
      shown += {'\\', 'x', kHex[byte >> 4], kHex[byte & 0xF]};
    } else {
      shown += static_cast<char>(byte);
    }
  }
  return shown + (line.size() > kQuotedBytes ? "...\"" : "\"");
}

// Control characters become "?" one for one, so the length stays the same; bytes from 0x80 up are
// kept, as names may hold letters outside ASCII.
std::string DropFileLines::name(std::size_t number) const {
  std::string shown = text(number);
  for (char& c : shown) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
      c = '?';
    }
  }
  return shown;
}

} // namespace lnx
