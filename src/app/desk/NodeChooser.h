// `gm_dt10 attach DIR`: the desk's list in the terminal, for a sysop on SSH: the nodes
// whose doors serve their consoles in DIR, one line each, and the one to attach to chosen
// by its number.
#pragma once
#include <istream>
#include <ostream>
#include <string>

#include "app/desk/NodeBoard.h"

namespace lnx::desk {

// The list as the terminal shows it (UTF-8), one line a node.
std::string nodeListText(const NodeBoard& board);
// The socket of the node chosen, or empty (no node, none chosen, or a number not listed).
// Waits at most waitMs for the doors' status.
std::string chooseNode(const std::string& directory, std::istream& in, std::ostream& out,
                       int waitMs = 1000);

} // namespace lnx::desk
