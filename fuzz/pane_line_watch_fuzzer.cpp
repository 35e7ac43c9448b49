// Console writes as the door makes them from a caller's bytes, watched for the
// transcript: every line found is a row of one pane, and the attach protocol's redraw
// request reads any body.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/sysop/PaneLineWatch.h"
#include "console/attach/AttachProtocol.h"
#include "console/screen/ConsoleScreen.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  lnx::attach::redrawSize(bytes);
  lnx::ConsoleScreen screen;
  lnx::PaneLineWatch watch([](lnx::PaneSide side, const std::string& text) {
    const std::size_t width = side == lnx::PaneSide::Sysop ? 39 : 38;
    if (text.empty() || text.size() > width)
      __builtin_trap();
  });
  // Each write: a length byte (1..16), then that many bytes.
  while (!bytes.empty()) {
    const std::size_t length = static_cast<uint8_t>(bytes.front()) % 16 + 1;
    bytes.remove_prefix(1);
    const std::string_view write = bytes.substr(0, length);
    bytes.remove_prefix(write.size());
    watch.beforeWrite(screen, write);
    screen.write(write);
  }
  watch.endChat(screen);
  return 0;
}
