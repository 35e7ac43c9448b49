/*
 * Case changes and comparisons made byte by byte with <cctype>, on copies or read-only arguments.
 */
#include "app/dropfile/CallerName.h"

#include <algorithm>
#include <cctype>

namespace lnx {
namespace {

// The cast is needed: a negative char is undefined behaviour for std::isalpha.
bool isLetter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }
bool isSmall(char c) { return std::islower(static_cast<unsigned char>(c)) != 0; }

} // namespace

std::string properCased(const std::string& name) {
  if (std::any_of(name.begin(), name.end(), isSmall))
    return name;
  std::string shown = name;
  bool wordStart = true;
  for (char& c : shown) {
    if (isLetter(c) && !wordStart)
      c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Any non-letter starts a word: "SMITH-JONES" becomes "Smith-Jones".
    wordStart = !isLetter(c);
  }
  return shown;
}

bool isCutShortOf(const std::string& handle, const std::string& whole) {
  // The size test keeps std::equal from reading past the end of whole.
  return !handle.empty() && handle.size() <= whole.size() &&
         std::equal(handle.begin(), handle.end(), whole.begin(), [](char a, char b) {
           return std::toupper(static_cast<unsigned char>(a)) ==
                  std::toupper(static_cast<unsigned char>(b));
         });
}

} // namespace lnx
