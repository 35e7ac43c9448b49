#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lnx {

// A drop file's lines, numbered from 1 as the formats count them: CR LF or LF ends a
// line, a DOS end-of-file mark (^Z) ends the text, blanks around a line are cut.
class DropFileLines {
 public:
  static constexpr std::size_t kMaxBytes = 64 * 1024; // the largest has 52 short lines

  DropFileLines(std::string_view text, std::string fileKind);

  std::size_t count() const { return lines.size(); }
  bool has(std::size_t number) const { return number >= 1 && number <= lines.size(); }
  // Line `number`; throws DropFileError when the file is too short.
  const std::string& text(std::size_t number) const;
  // The leading digits of line `number`, a sign before them, as an integer within [low,
  // high]: blank is 0, "45.0" is 45, "57600 BAUD,N,8,1" 57600. Throws DropFileError
  // naming the line for a line with no digits or a number out of range.
  int64_t number(std::size_t number, int64_t low, int64_t high) const;
  // The port of a "COMn" or "COMn:" line.
  int32_t comPort(std::size_t number) const;
  // A name shown on the chat screen: control bytes become "?".
  std::string name(std::size_t number) const;
  // Line `number` as an error message quotes it: in quotes, its first kQuotedBytes bytes
  // ("..." after them when there are more), control bytes and all but ASCII as \xNN. The
  // file may be a link to any file the door's user can read.
  static constexpr std::size_t kQuotedBytes = 40;
  std::string quoted(std::size_t number) const;
  [[noreturn]] void reject(std::size_t number, const std::string& why) const;

 private:
  int64_t leadingDigits(std::size_t number) const;

  std::vector<std::string> lines;
  std::string kind;
};

} // namespace lnx
