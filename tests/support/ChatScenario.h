#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "support/SimDoor.h"
#include "support/VtScreen.h"

namespace scenario {

// What the BBS hands the door for one scenario.
struct Host {
  std::string sysopName = "The Sysop"; // padded to 40 bytes with spaces
  std::string userName = "A Caller";   // padded to 40 bytes with spaces
  int16_t graphicsMode = 1;            // ANSI
  std::string chatConfig = support::kPlainChatConfig;
  std::string commandTail = "0"; // channel 0: the local console
  int callerCom = 1;             // the COM port of the channel's line (channels other than 0)
};

// Text padded with spaces to a fixed-width record field.
std::string padded(std::string_view text, size_t width = 40);

// A whole door on the simulated PC, driven by scripted keys. When the keys run out the
// scenario keeps what each side has received so far, then presses ESC so that the door
// ends through its usual exit; the kept bytes are rendered as each side's screen.
class ChatScenario {
 public:
  explicit ChatScenario(Host host = {});

  // The caller types these bytes on the line.
  void callerTypes(std::string_view bytes) { caller().type(bytes); }
  // The keys count as run out only once the door has read every byte the caller typed:
  // until then a pass that finds no key goes on to the caller's next byte.
  void keysWaitForCaller() { keysWaitForCaller_ = true; }
  sim::CallerPeer& caller() { return sim.machine.serial.com(callerCom_); }

  // One key per byte, in order.
  void type(std::string_view keys) { sim.machine.keyboard.pushText(keys); }
  void pressExtended(uint8_t scanCode) { sim.machine.keyboard.pushExtended(scanCode); }

  // Runs the door to its end; the exit status.
  int run();

  // The local console's bytes at the moment the keys ran out, and the screen they draw.
  const std::string& consoleBytes() const { return consoleBytes_; }
  const VtScreen& localScreen() const { return localScreen_; }
  // What the caller's peer had received at the same moment, and the caller's screen.
  const std::string& callerBytes() const { return callerBytes_; }
  const VtScreen& callerScreen() const { return callerScreen_; }

  support::SimDoor sim;

 private:
  void prepareHost(const Host& host);
  void keepScreens();
  bool callerBytesWaiting();

  int callerCom_;
  std::string consoleBytes_;
  VtScreen localScreen_;
  std::string callerBytes_;
  VtScreen callerScreen_;
  bool kept_ = false;
  bool keysWaitForCaller_ = false;
};

} // namespace scenario
