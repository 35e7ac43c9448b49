/*
 * Maps a request path to one of three assets built into the program, or to null for another path.
 * The match is on the whole string, so "/desk.js?1" finds nothing; the statics keep returned
 * pointers valid between calls.
 */
#include "app/desk/DeskAssets.h"

#include "DeskAssetData.h"

namespace lnx::desk {

const Asset* assetAt(const std::string& path) {
  static const Asset page{"text/html; charset=utf-8",
                          {reinterpret_cast<const char*>(kDeskHtml), sizeof kDeskHtml}};
  static const Asset script{"text/javascript; charset=utf-8",
                            {reinterpret_cast<const char*>(kDeskJs), sizeof kDeskJs}};
  static const Asset style{"text/css; charset=utf-8",
                           {reinterpret_cast<const char*>(kDeskCss), sizeof kDeskCss}};
  if (path == "/" || path == "/index.html")
    return &page;
  if (path == "/desk.js")
    return &script;
  if (path == "/desk.css")
    return &style;
  return nullptr;
}

} // namespace lnx::desk
