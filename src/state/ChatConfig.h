#pragma once
#include <string>

namespace door {

// The door's own GM_DT10.cfg: twelve texts, each color item one color code character.
struct ChatConfig {
  std::string dividerColor;
  std::string cornerColor;
  std::string arrowColor;
  std::string operatorNameColor;
  std::string callerNameColor;
  std::string cycleSwitch;
  std::string operatorCycleA;
  std::string operatorCycleB;
  std::string operatorCycleC;
  std::string callerCycleA;
  std::string callerCycleB;
  std::string callerCycleC;
  bool colorCycling = false; // cycleSwitch is exactly "Y"
};

} // namespace door
