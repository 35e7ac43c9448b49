/*
 * Fills door.chatConfig from GM_DT10.cfg, one readItem call per field.
 */
#include "chat/ReadChatConfig.h"

#include "chat/ConfigItemReader.h"

namespace door {

namespace {

constexpr std::string_view kChatConfigFile = "GM_DT10.cfg";

} // namespace

void readChatConfig(Door& door) {
  pc::Dos& dos = door.pc.dos;
  const pc::FileNumber file = dos.open(kChatConfigFile, pc::OpenMode::Input);
  ConfigItemReader reader(dos, file);
  ChatConfig& config = door.chatConfig;
  // The reader returns items by position alone, so this list must keep the file's order. With only
  // eleven items, the twelfth readItem throws failure 62, which runDoor reports under
  // Trap::Config.
  for (std::string* item : {&config.dividerColor, &config.cornerColor, &config.arrowColor,
                            &config.operatorNameColor, &config.callerNameColor, &config.cycleSwitch,
                            &config.operatorCycleA, &config.operatorCycleB, &config.operatorCycleC,
                            &config.callerCycleA, &config.callerCycleB, &config.callerCycleC}) {
    *item = reader.readItem();
  }
  dos.close(file);
}

} // namespace door
