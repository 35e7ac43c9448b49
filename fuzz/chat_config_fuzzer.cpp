// Arbitrary bytes as GM_DT10.cfg: read on their own by readChatConfig, then by a whole
// door run that ends when the sysop presses ESC.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "chat/ReadChatConfig.h"
#include "pc/DosError.h"
#include "sim/SimMachine.h"
#include "state/Door.h"
#include "support/WholeDoor.h"

namespace {

sim::SimMachine& readerMachine() {
  static sim::SimMachine shared;
  return shared;
}

// The reader alone: it either fills the twelve items or fails with a DOS error (62 when
// the file ends before the twelfth item). One machine serves every input: only the file
// changes.
void readOnly(std::string_view bytes) {
  sim::SimMachine& machine = readerMachine();
  machine.drive.writeFile("GM_DT10.cfg", bytes);
  door::Door door{machine.pc};
  try {
    door::readChatConfig(door);
  } catch (const pc::DosError&) {
    machine.dos.closeAll();
    return;
  }
  if (machine.dos.isOpen(1))
    fuzz::fail("GM_DT10.cfg left open after a successful read");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  readOnly(bytes);
  sim::SimMachine machine;
  machine.drive.writeFile("GM_DT10.cfg", bytes);
  fuzz::runWholeDoor(machine);
  if (!machine.drive.exists("GM_DT10.TMP"))
    fuzz::fail("the door ended without writing GM_DT10.TMP");
  return 0;
}
