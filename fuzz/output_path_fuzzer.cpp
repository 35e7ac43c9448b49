// Arbitrary text through writeText and visibleLength. The first byte picks the caller's
// graphics mode (0, 1 or 3); the rest is the text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "sim/SimMachine.h"
#include "state/Door.h"
#include "support/WholeDoor.h"
#include "term/OutputPath.h"

namespace {

constexpr int16_t kGraphicsModes[] = {0, 1, 3};
constexpr size_t kLongestCountedText = 32767; // visibleLength counts in 16 bits

// What the local console shows in graphics modes 0 and 3: the text without its color
// codes (a byte 3 and the byte after it; a final byte 3 alone).
std::string withoutColorCodes(std::string_view text) {
  std::string plain;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == door::kColorCodeByte)
      ++i;
    else
      plain.push_back(text[i]);
  }
  return plain;
}

sim::SimMachine& machine() {
  static sim::SimMachine shared;
  return shared;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0)
    return 0;
  const int16_t graphicsMode = kGraphicsModes[data[0] % 3];
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

  sim::SimMachine& pc = machine();
  pc.console.clear();
  door::Door door{pc.pc};
  door.state.localMode = true;
  door.state.graphicsMode = graphicsMode;
  door.state.escText = "\x1b";
  door.state.localConsole = pc.dos.open("CONS:", pc::OpenMode::Output);

  door::writeText(door, text);
  if (graphicsMode != 1 && pc.console.bytes() != withoutColorCodes(text))
    fuzz::fail("the local console got other bytes than the text without its color codes");

  const int16_t length = door::visibleLength(door, text);
  if (text.size() <= kLongestCountedText) {
    if (length < 0)
      fuzz::fail("visibleLength is negative");
    if (static_cast<size_t>(length) > text.size())
      fuzz::fail("visibleLength is longer than the text");
    // Without ESC, writeText and visibleLength must agree on what a color code is.
    if (text.find('\x1b') == std::string_view::npos &&
        door::visibleLength(door, withoutColorCodes(text)) != length)
      fuzz::fail("visibleLength and writeText disagree on the color codes of a text");
  }

  pc.dos.close(door.state.localConsole);
  return 0;
}
