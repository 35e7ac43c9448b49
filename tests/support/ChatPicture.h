#pragma once
// The demo BBS's chat screen as capture-pane gives it (CP437 shown as Unicode), as the
// sysop and the caller see it in the end-to-end checks.
#include <string>
#include <vector>

namespace e2e {

inline const std::string kDemoCaller = "Carol Caller"; // the caller on channel 1

// The name tags; the clear hint at column 68 covers the caller's name from its 21st letter.
inline std::string nameLine(const std::string& callerName) {
  std::string callerTag = callerName;
  callerTag.resize(20, ' ');
  return "└───> ·∙■ Quinn Sysop ■∙·              │└───>  " + callerTag + " ~=CLR SCN";
}

inline const std::string kBannerLine =
    "[·GM·]          DuPlExTaLk BY QuIlLoN DrAkE gravelmoth@bbs.local          [·GM·]";

// A pane row: the sysop's text at column 1, the divider at 40, the caller's text at 41.
inline std::string paneRow(const std::string& sysopText, const std::string& callerText) {
  return sysopText + std::string(39 - sysopText.size(), ' ') + "│" + callerText;
}

// The chat screen, rows 1 to 24, with one line of text in each pane on row 2.
inline std::vector<std::string> chatPicture(const std::string& sysopText,
                                            const std::string& callerText,
                                            const std::string& callerName = kDemoCaller) {
  std::vector<std::string> picture{nameLine(callerName), paneRow(sysopText, callerText)};
  for (int row = 3; row <= 23; ++row)
    picture.push_back(paneRow("", ""));
  picture.push_back(kBannerLine);
  return picture;
}

} // namespace e2e
