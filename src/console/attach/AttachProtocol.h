// The attach protocol between the door and `gm_dt10 attach`: SOCK_SEQPACKET messages on
// the console's Unix socket, each a kind byte and a body. Both ways it carries the
// console's own bytes (the sysop's key bytes as the terminal sent them, the renderer's
// terminal bytes); the only other messages are a redraw request with the client's size
// and the door's last word before it closes the connection. A peer that asks to watch in
// place of a redraw is no sysop: it is sent the node's status (NodeStatus) as it connects
// and at every change, and nothing else; a client that knows no status never asks for it.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "console/screen/TerminalRenderer.h"

namespace lnx::attach {

inline constexpr char kKeys = 'k';     // client to door: key bytes
inline constexpr char kRedraw = 'r';   // client to door: draw everything, at this size
inline constexpr char kScreen = 's';   // door to client: terminal bytes, written as they are
inline constexpr char kFarewell = 'x'; // door to client: why the door closes (plain text)
inline constexpr char kWatch = 'w';    // client to door: no sysop, only the node's status
inline constexpr char kStatus = 'i';   // door to a watcher: the node's status (NodeStatus)

// A frame is split into messages no longer than this; the client writes them in order.
inline constexpr std::size_t kMaxBody = 4096;

// Ctrl-] (as telnet's escape): the client detaches and the chat goes on.
inline constexpr char kDetachKey = 0x1D;

// A redraw request: rows and columns, two bytes each, little-endian; 0 for a size the
// client's terminal does not tell.
std::string redrawMessage(std::optional<TerminalSize> size);
// The size a redraw request carries; nothing for an unknown size or a short body.
std::optional<TerminalSize> redrawSize(std::string_view body);

// Sends one message (kind and body) on fd without waiting for room, again after a signal;
// false when it did not go (errno: EAGAIN for no room, else the peer is gone). A
// SOCK_SEQPACKET message goes whole or not at all.
bool sendMessage(int fd, char kind, std::string_view body);

} // namespace lnx::attach
