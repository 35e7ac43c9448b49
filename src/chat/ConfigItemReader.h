#pragma once
#include <string>

#include "pc/Dos.h"

namespace door {

// Reads comma- or line-separated items from an open text file, as BASIC's INPUT #
// statement does. Starting an item with no bytes left fails with 62.
class ConfigItemReader {
 public:
  ConfigItemReader(pc::Dos& dos, pc::FileNumber file) : dos_(dos), file_(file) {}

  // One item, with leading and trailing spaces removed.
  std::string readItem();

 private:
  static constexpr int kEnd = -1;

  int peek();
  int take();
  void skipBlanks();
  std::string readQuoted();
  std::string readPlain();
  void skipPastDelimiter();

  pc::Dos& dos_;
  pc::FileNumber file_;
  int lookahead_ = kEnd;
  bool haveLookahead_ = false;
};

} // namespace door
