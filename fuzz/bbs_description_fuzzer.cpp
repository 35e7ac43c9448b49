// Arbitrary text as a fixture BBS description. A bad description fails naming a line it
// has, and a comment line put before it moves that line by one and changes nothing else.
// A good one (of a size worth writing) is written under a directory of its own: the writer
// fails only with FixtureError, never writes outside that directory, and what it wrote
// prints without an exception.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "fixture/BbsDescription.h"
#include "fixture/BbsPrinter.h"
#include "fixture/BbsWriter.h"
#include "fixture/HostFiles.h"
#include "support/Fail.h"
#include "support/Scratch.h"

namespace {

namespace fs = std::filesystem;

// Bigger files than this say nothing more and make each run slow.
constexpr int32_t kLargestRecordWritten = 64;
constexpr uint32_t kLargestRawBytes = 1 << 16;

struct Parsed {
  fixture::BbsDescription description;
  std::string error;
};

Parsed parse(std::string_view text) {
  Parsed parsed;
  try {
    parsed.description = fixture::parseDescription(text);
  } catch (const fixture::DescriptionError& error) {
    parsed.error = error.what();
    if (parsed.error.empty())
      fuzz::fail("a description error without a message");
  }
  return parsed;
}

// The line number an error names, or -1.
long errorLine(const std::string& error) {
  if (error.rfind("line ", 0) != 0)
    return -1;
  size_t used = 0;
  const long number = std::stol(error.substr(5), &used);
  return error.compare(5 + used, 2, ": ") == 0 ? number : -1;
}

bool smallEnough(const fixture::BbsDescription& description) {
  for (const auto& channel : description.channels)
    if (channel.channel > kLargestRecordWritten)
      return false;
  for (const auto& node : description.nodes)
    if (node.channel > kLargestRecordWritten)
      return false;
  for (const auto& user : description.users)
    if (user.recordNumber > kLargestRecordWritten)
      return false;
  for (const auto& edit : description.rawEdits)
    if (edit.size > kLargestRawBytes || edit.offset > kLargestRawBytes)
      return false;
  return true;
}

void checkWritten(const fixture::BbsDescription& description) {
  const fs::path& scratch = fuzz::scratchDirectory();
  fuzz::emptyDirectory(scratch);
  const fs::path bbs = scratch / "bbs";
  try {
    fixture::writeBbs(description, bbs);
  } catch (const fixture::FixtureError&) {
  }
  for (const auto& entry : fs::directory_iterator(scratch))
    if (entry.path() != bbs)
      fuzz::fail("the writer made something outside the BBS directory");
  (void)fixture::printBbs(bbs);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const Parsed parsed = parse(text);
  const Parsed shifted = parse("# a comment\n" + std::string(text));
  if (!parsed.error.empty()) {
    long lines = 1;
    for (char c : text)
      lines += c == '\n';
    const long line = errorLine(parsed.error);
    if (line < 1 || line > lines)
      fuzz::fail("a description error that names no line of the text");
    if (errorLine(shifted.error) != line + 1 || shifted.error.substr(shifted.error.find(':')) !=
                                                    parsed.error.substr(parsed.error.find(':')))
      fuzz::fail("a comment line before the text changed more than the error's line");
    return 0;
  }
  if (!shifted.error.empty())
    fuzz::fail("a comment line before a good description made it fail");
  const fixture::BbsDescription& description = parsed.description;
  if (description.paths &&
      (description.paths->dataDir.size() > 40 || description.paths->controlDir.size() > 40))
    fuzz::fail("a directory text longer than syspaths.cfg holds");
  if (smallEnough(description))
    checkWritten(description);
  return 0;
}
