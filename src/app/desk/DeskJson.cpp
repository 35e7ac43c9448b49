/*
 * Builds the JSON messages a desk page gets, plus the status line text shown with a chat. Strings
 * pass through jsonString, which decodes UTF-8, escapes and encodes again; caller names and line
 * kinds are turned from CP437 to UTF-8 before that. The functions keep no state: each call writes
 * a complete message from its arguments, with a "t" member that tells the page which kind it is.
 */
#include "app/desk/DeskJson.h"

#include <cstdio>

#include "linux/text/Cp437.h"
#include "linux/text/Utf8.h"

namespace lnx::desk {

// Controls and the characters that could close a script element are escaped; bytes that
// are no UTF-8 (a door's text, a socket's name) become U+FFFD, as a WebSocket's text that
// is not UTF-8 would end the page's connection.
std::string jsonString(std::string_view utf8) {
  std::string out = "\"";
  for (char32_t c : decodeUtf8(utf8)) {
    if (c == U'"' || c == U'\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == U'<' || c == U'>' || c == U'&' || c == 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
      out += escaped;
    } else {
      appendUtf8(out, c);
    }
  }
  return out + "\"";
}

std::string nodesJson(const std::map<std::string, Node>& nodes) {
  std::string out = "{\"t\":\"nodes\",\"nodes\":[";
  bool first = true;
  for (const auto& [name, node] : nodes) {
    // A node whose door has told nothing yet has no channel or caller to send. Because such nodes
    // are skipped, the comma hangs on the first one written, not on the first in the map.
    if (!node.status)
      continue;
    const attach::NodeStatus& s = *node.status;
    out += first ? "" : ",";
    first = false;
    out += "{\"node\":" + std::to_string(s.channel) +
           ",\"caller\":" + jsonString(cp437ToUtf8(s.callerName)) +
           ",\"state\":" + jsonString(attach::nodeStateName(s.state)) +
           ",\"minutes\":" + std::to_string(s.minutesLeft) +
           ",\"since\":" + std::to_string(s.since) +
           ",\"attached\":" + (s.sysopAttached ? "true" : "false") + "}";
  }
  return out + "]}";
}

std::string screenJson(int channel, const AttachScreen& screen, const std::string& statusLine) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text = "[";
  std::string attributes = "[";
  for (int row = 1; row <= AttachScreen::kRows; ++row) {
    std::string glyphs;
    std::string hex;
    for (int column = 1; column <= AttachScreen::kColumns; ++column) {
      const GlyphCell& cell = screen.cell(row, column);
      // A control glyph becomes a space, so a row keeps one character for each column and stays in
      // step with its two hex digits for each column.
      appendUtf8(glyphs, cell.glyph < 0x20 ? U' ' : cell.glyph);
      // High half first: attribute 0x1F is written as 1f.
      hex += kHex[cell.attribute >> 4];
      hex += kHex[cell.attribute & 0x0F];
    }
    // Rows after the first bring their own comma. The hex digits below are quoted directly, as
    // nothing in them needs escaping.
    text += (row > 1 ? "," : "") + jsonString(glyphs);
    attributes += (row > 1 ? ",\"" : "\"") + hex + "\"";
  }
  return "{\"t\":\"screen\",\"node\":" + std::to_string(channel) + ",\"text\":" + text +
         "],\"attr\":" + attributes + "],\"cursor\":[" + std::to_string(screen.cursorRow()) + "," +
         std::to_string(screen.cursorColumn()) + "],\"status\":" + jsonString(statusLine) + "}";
}

std::string chatEndedJson(int channel, const std::string& why) {
  return "{\"t\":\"ended\",\"node\":" + std::to_string(channel) + ",\"why\":" + jsonString(why) +
         "}";
}

// As the attached console's status line reads (UTF-8 for its CP437): none until the door
// has read the call.
std::string deskStatusLine(const attach::NodeStatus& status) {
  if (status.state == attach::NodeState::Starting)
    return {};
  const std::string bar = " \u2502 ";
  std::string text =
      " node " + std::to_string(status.channel) + bar +
      (status.callerName.empty() ? std::string("(no name)") : cp437ToUtf8(status.callerName)) +
      bar + std::to_string(status.minutesLeft) + " min left";
  // An empty line kind is left out together with its bar, so no bar is left with nothing after it.
  if (!status.lineKind.empty())
    text += bar + cp437ToUtf8(status.lineKind);
  if (status.state == attach::NodeState::CarrierLost)
    text += bar + "carrier lost";
  return text;
}

} // namespace lnx::desk
