/*
 * Compares two settings field by field, the sysop's part first, and stops at the first difference;
 * COM ports are matched by number, each with its line, base address and IRQ.
 */
#pragma once
#include "app/settings/MachineSettings.h"
#include "app/settings/SysopSettings.h"

namespace fuzz {

// Whether two readings of settings came to the same machine.
inline bool sameSysop(const lnx::SysopSettings& a, const lnx::SysopSettings& b) {
  return a.consoleSocket == b.consoleSocket && a.sysopWait == b.sysopWait &&
         a.pageCommand == b.pageCommand && a.transcriptDirectory == b.transcriptDirectory &&
         a.logFile == b.logFile;
}

inline bool sameSettings(const lnx::MachineSettings& a, const lnx::MachineSettings& b) {
  if (!sameSysop(a.sysop, b.sysop) || a.drives != b.drives ||
      a.consoleOnTerminal != b.consoleOnTerminal || a.consoleNamed != b.consoleNamed ||
      a.driver != b.driver || a.dropFile != b.dropFile || a.comPorts.size() != b.comPorts.size())
    return false;
  // The counts are equal by now, so finding each of a's ports in b also rules out an extra one in
  // b: ports 1, 2 against 1, 3 fail at 2.
  for (const auto& [port, setting] : a.comPorts) {
    auto other = b.comPorts.find(port);
    if (other == b.comPorts.end() || other->second.line != setting.line ||
        other->second.baseAddress != setting.baseAddress || other->second.irq != setting.irq)
      return false;
  }
  return true;
}

} // namespace fuzz
