#include "chat/ConfigItemReader.h"

#include "pc/DosError.h"
#include "pc/FailureNumber.h"

namespace door {

namespace {

constexpr int kNul = 0;
constexpr int kLineFeed = 10;
constexpr int kCarriageReturn = 13;
constexpr int kQuote = '"';
constexpr int kComma = ',';

std::string trimSpaces(const std::string& text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string::npos)
    return {};
  const auto last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

} // namespace

int ConfigItemReader::peek() {
  if (!haveLookahead_) {
    lookahead_ = dos_.atEnd(file_) ? kEnd : dos_.readByte(file_);
    haveLookahead_ = true;
  }
  return lookahead_;
}

int ConfigItemReader::take() {
  const int byte = peek();
  haveLookahead_ = false;
  return byte;
}

void ConfigItemReader::skipBlanks() {
  while (peek() == ' ' || peek() == '\t')
    take();
}

std::string ConfigItemReader::readItem() {
  skipBlanks();
  if (peek() == kEnd)
    throw pc::DosError(pc::kInputPastEnd, "input past end of GM_DT10.cfg");
  const std::string item = peek() == kQuote ? readQuoted() : readPlain();
  return trimSpaces(item);
}

// A quoted item runs to the next quote, commas and line ends included; what stands
// between the closing quote and the next delimiter is dropped with the delimiter.
std::string ConfigItemReader::readQuoted() {
  take();
  std::string item;
  for (int byte = take(); byte != kEnd && byte != kQuote; byte = take()) {
    item.push_back(static_cast<char>(byte));
  }
  skipPastDelimiter();
  return item;
}

std::string ConfigItemReader::readPlain() {
  std::string item;
  for (;;) {
    const int byte = take();
    if (byte == kEnd || byte == kComma)
      return item;
    if (byte == kCarriageReturn) {
      if (peek() == kLineFeed)
        take();
      return item;
    }
    if (byte == kLineFeed) {
      // A line feed on its own is dropped, with a carriage return right after it.
      if (peek() == kCarriageReturn)
        take();
      continue;
    }
    if (byte == kNul)
      continue;
    item.push_back(static_cast<char>(byte));
  }
}

void ConfigItemReader::skipPastDelimiter() {
  for (;;) {
    const int byte = take();
    if (byte == kEnd || byte == kComma)
      return;
    if (byte == kCarriageReturn) {
      if (peek() == kLineFeed)
        take();
      return;
    }
  }
}

} // namespace door
