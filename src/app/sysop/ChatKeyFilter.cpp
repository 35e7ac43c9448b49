/*
 * Hands on the wrapped keyboard's keys, but turns a two-byte key beginning with 0 into an empty
 * string until a lone ESC has passed.
 */
#include "app/sysop/ChatKeyFilter.h"

namespace lnx {
namespace {

constexpr char kEscape = '\x1b';

bool isExtended(const std::string& key) { return key.size() == 2 && key[0] == '\0'; }

} // namespace

std::string ChatKeyFilter::readKey() {
  std::string key = keyboard_.readKey();
  if (key.size() == 1 && key[0] == kEscape)
    chatOver_ = true;
  if (!chatOver_ && isExtended(key))
    return {}; // no key this look
  return key;
}

} // namespace lnx
