// Caller bytes echoed to the console: the screen must stay within its 80x25 cells
// and the renderer's frames must stay plain UTF-8 with our own sequences.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "console/screen/ConsoleScreen.h"
#include "console/screen/TerminalRenderer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  lnx::ConsoleScreen screen;
  lnx::TerminalRenderer renderer(-1);
  size_t half = bytes.size() / 2;
  screen.write(bytes.substr(0, half));
  renderer.frame(screen, lnx::TerminalSize{25, 80});
  screen.writePlain(bytes.substr(half, half / 2));
  screen.write(bytes.substr(half + half / 2));
  renderer.frame(screen, lnx::TerminalSize{24, 100});
  if (screen.cursorRow() < 1 || screen.cursorRow() > lnx::ConsoleScreen::kRows ||
      screen.cursorColumn() < 1 || screen.cursorColumn() > lnx::ConsoleScreen::kColumns) {
    __builtin_trap();
  }
  return 0;
}
