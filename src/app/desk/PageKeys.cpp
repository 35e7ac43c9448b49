#include "app/desk/PageKeys.h"

#include "linux/text/Cp437.h"
#include "linux/text/Utf8.h"

namespace lnx::desk {

std::string pageKeysToDoor(std::string_view message) {
  if (message.empty())
    return {};
  const std::string_view body = message.substr(1);
  if (message.front() == 'k') {
    if (body == "Enter")
      return "\r";
    if (body == "Backspace")
      return "\x7f";
    if (body == "Escape")
      return "\x1b";
    return {};
  }
  if (message.front() != 't')
    return {};
  std::string out;
  for (char32_t c : decodeUtf8(body)) {
    if (c < 0x20 || c == 0x7F || c == kReplacementCharacter)
      continue;
    const std::optional<uint8_t> byte = unicodeToCp437(c);
    // A glyph whose byte is a control (an arrow is ESC's) would act as one.
    if (!byte || *byte < 0x20 || *byte == 0x7F)
      continue;
    appendUtf8(out, c);
  }
  return out;
}

} // namespace lnx::desk
