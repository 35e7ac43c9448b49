// What the desk sends its page, as JSON: the list of nodes, and one node's chat screen
// as cells (each row's glyphs as a string, its attributes as hex digits) with its cursor
// and status line. Text goes as JSON strings; the page sets them as text, never as HTML.
#pragma once
#include <map>
#include <string>
#include <string_view>

#include "app/desk/AttachScreen.h"
#include "app/desk/NodeBoard.h"

namespace lnx::desk {

std::string jsonString(std::string_view utf8);
std::string nodesJson(const std::map<std::string, Node>& nodes);
std::string screenJson(int channel, const AttachScreen& screen, const std::string& statusLine);
std::string chatEndedJson(int channel, const std::string& why);
// The status line as the attached console shows it, in UTF-8.
std::string deskStatusLine(const attach::NodeStatus& status);

} // namespace lnx::desk
