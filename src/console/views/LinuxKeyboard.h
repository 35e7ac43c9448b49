// The local keyboard on Linux: the key bytes every sysop view puts in (KeySink), through
// KeyDecoder. The door's loops look at the keyboard once a pass; each pass is one pass
// of the machine's wait, so a door with nothing in hand (no key decoded, and no party
// holding anything) sleeps in that wait until an event. A key decoded already is given
// without a look. As a party of the wait the keyboard ends a wait by a lone ESC's pause
// (how ESC alone is told from the start of a key sequence).
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/views/KeyDecoder.h"
#include "console/views/KeySink.h"
#include "linux/wait/MachineWait.h"
#include "linux/wait/WaitParty.h"
#include "pc/Keyboard.h"

namespace lnx {

class LinuxKeyboard : public pc::Keyboard, public KeySink, public WaitParty {
 public:
  // Joins the wait (not owned), which it drives.
  explicit LinuxKeyboard(MachineWait& wait);

  std::string readKey() override;
  void typed(std::string_view bytes) override;
  bool holdsKeys() const override { return decoder_.hasKey(); }

  bool inHand() override { return decoder_.hasKey(); }
  std::optional<uint64_t> wakeAtMicroseconds() override;

 private:
  MachineWait& wait_;
  KeyDecoder decoder_;
};

} // namespace lnx
