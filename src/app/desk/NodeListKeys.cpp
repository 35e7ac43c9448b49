#include "app/desk/NodeListKeys.h"

namespace lnx::desk {
namespace {

constexpr char kEscape = 0x1B;

// The end of the escape sequence that starts at bytes[at] (CSI and SS3 alike), or the
// next byte for any other escape.
std::size_t pastSequence(std::string_view bytes, std::size_t at) {
  std::size_t i = at + 1;
  if (i < bytes.size() && (bytes[i] == '[' || bytes[i] == 'O')) {
    ++i;
    while (i < bytes.size() && (bytes[i] < 0x40 || bytes[i] > 0x7E))
      ++i;
  }
  return i + 1;
}

} // namespace

ListAction NodeListKeys::feed(std::string_view bytes) {
  if (bytes == std::string_view(&kEscape, 1))
    return {ListAction::Leave};
  ListAction action;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == kEscape) {
      i = pastSequence(bytes, i) - 1;
    } else if (c == 'q' || c == 'Q' || c == 0x03 || c == 0x04) {
      return {ListAction::Leave};
    } else if (c == '\r' || c == '\n') {
      if (typed_.empty())
        continue;
      const int channel = std::stoi(typed_);
      typed_.clear();
      return {ListAction::Attach, channel};
    } else if ((c == 0x7F || c == 0x08) && !typed_.empty()) {
      typed_.pop_back();
      action.kind = ListAction::Edited;
    } else if (c >= '0' && c <= '9' && typed_.size() < kMostDigits) {
      typed_ += c;
      action.kind = ListAction::Edited;
    }
  }
  return action;
}

} // namespace lnx::desk
