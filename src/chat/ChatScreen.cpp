#include "chat/ChatScreen.h"

#include <string>
#include <string_view>

#include "chat/BannerAddress.h"
#include "term/OutputPath.h"

namespace door {

namespace {

constexpr int16_t kNameRow = 1;
constexpr int16_t kFirstPaneRow = 2;
constexpr int16_t kLastPaneRow = 23;
constexpr int16_t kBannerRow = 24;
constexpr int16_t kDividerColumn = 40;
constexpr int16_t kCallerTagColumn = 41;
constexpr int16_t kClearHintColumn = 68;

// CP437 box and dot characters.
constexpr std::string_view kVerticalBar = "\xb3";
constexpr std::string_view kCornerAndBars = "\xc0\xc4\xc4\xc4";
constexpr std::string_view kSmallBullet = "\xf9";
constexpr std::string_view kMiddleDot = "\xfa";
constexpr std::string_view kSmallSquare = "\xfe";

std::string code(std::string_view codeCharacter) {
  std::string text(1, kColorCodeByte);
  text += codeCharacter;
  return text;
}

std::string trimSpaces(std::string_view text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string_view::npos)
    return {};
  const auto last = text.find_last_not_of(' ');
  return std::string(text.substr(first, last - first + 1));
}

// "[", dot, "GM", dot, "]" in the colors of the banner's two ends.
std::string gmTag() {
  return code("9") + "[" + code("7") + std::string(kMiddleDot) + "GM" + std::string(kMiddleDot) +
         code("9") + "]";
}

// 80 columns: the GM tags at both ends, the product and the author faded in from the
// dark and out again, and the mail address.
std::string bannerLine() {
  const std::string_view address = kBannerAddress;
  const std::string tenSpaces(10, ' ');
  return gmTag() + tenSpaces + code("-") + "D" + code("0") + "u" + code("U") + "PlExTaLk" + " BY " +
         "QuIlLoN DrAkE" + " " + std::string(address.substr(0, 18)) + code("0") +
         std::string(address.substr(18, 1)) + code("-") + std::string(address.substr(19, 1)) +
         tenSpaces + gmTag() + code("0");
}

std::string tagStart(const ChatConfig& config) {
  return code(config.cornerColor) + std::string(kCornerAndBars) + code(config.arrowColor) + "> ";
}

std::string operatorNameTag(const Door& door) {
  const ChatConfig& config = door.chatConfig;
  return tagStart(config) + code("-") + std::string(kMiddleDot) + code("0") +
         std::string(kSmallBullet) + code("U") + std::string(kSmallSquare) + " " +
         code(config.operatorNameColor) + trimSpaces(door.mainConfig.sysopName) + " " + code("U") +
         std::string(kSmallSquare) + code("0") + std::string(kSmallBullet) + code("-") +
         std::string(kMiddleDot);
}

// All 40 bytes of the name as stored: the tag runs past column 80.
std::string callerNameTag(const Door& door) {
  const ChatConfig& config = door.chatConfig;
  return tagStart(config) + code(config.callerNameColor) + " " + door.user.userName;
}

std::string clearHint() { return code("U") + " ~" + code("5") + "=CLR SCN"; }

} // namespace

void drawChatScreen(Door& door) {
  moveCursor(door, kBannerRow, 1);
  writeText(door, bannerLine());
  for (int16_t row = kNameRow; row <= kLastPaneRow; ++row) {
    moveCursor(door, row, kDividerColumn);
    writeText(door, code(door.chatConfig.dividerColor) + std::string(kVerticalBar));
  }
  moveCursor(door, kNameRow, 1);
  writeText(door, operatorNameTag(door));
  moveCursor(door, kNameRow, kCallerTagColumn);
  writeText(door, callerNameTag(door));
  // Written after the caller's tag, over characters 21 to 30 of the caller's name.
  moveCursor(door, kNameRow, kClearHintColumn);
  writeText(door, clearHint());
  moveCursor(door, kFirstPaneRow, 1);
}

} // namespace door
