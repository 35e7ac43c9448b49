#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lnx {

// Which Linux line a COM port is attached to, as written in the machine settings:
//
//   LINE    := KIND ( "," SETTING )*
//   KIND    := "telnet-listen:" HOST ":" PORT   wait for one telnet caller
//            | "tcp-listen:" HOST ":" PORT      wait for one raw TCP caller
//            | "tcp-connect:" HOST ":" PORT     call out over raw TCP
//            | "fd:" N                          an inherited socket or descriptor
//            | "stdio"                          stdin and stdout
//            | "dropfile"                       the line the drop file hands over (its socket
//                                               or stdio), with the settings given here
//            | "serial:" DEVICE [ "@" BPS ]     a serial device, at BPS if given
//            | "pty"                            a new pty, its name printed
//   SETTING := "bps=" N                         pacing in bits per second (0: none);
//                                               a serial device's speed
//            | "cp437"                          bytes pass unchanged (the default)
//            | "utf8"                           the caller's terminal speaks UTF-8
//            | "auto"                           ask the caller's terminal which
//            | "telnet"                         speak telnet: negotiate, answer, IAC removed
//                                               and doubled (a live telnet socket nobody has
//                                               negotiated on); telnet-listen always does
//            | "passive"                        listen for telnet only: the peer's commands
//                                               removed, nothing sent, 0xFF doubled once the
//                                               peer has sent one (the default of fd, stdio
//                                               and dropfile: a BBS has negotiated already,
//                                               or relays raw bytes)
//            | "raw"                            no telnet at all (the default of tcp-listen,
//                                               tcp-connect, serial and pty)
//            | "rawkeys"                        the caller's bytes reach the door as they come;
//                                               by default the keys of today's terminals are
//                                               cleaned (DEL, CR LF, key sequences): see
//                                               CallerKeyCleaner
//
// HOST is a name, an IPv4 address or an IPv6 address in brackets. PORT is 0..65535; a
// listener on port 0 takes any free port. Examples: "telnet-listen:127.0.0.1:2323",
// "serial:/dev/ttyS0@38400", "fd:3,bps=19200,utf8".
enum class LineKind : uint8_t {
  TelnetListen,
  TcpListen,
  TcpConnect,
  Descriptor,
  Stdio,
  Serial,
  Pty,
  DropFile // stands for the drop file's line until the drop file is read
};

enum class LineCharset : uint8_t { Cp437, Utf8, Auto };

// How much telnet a line speaks: none, the peer's commands taken out (Passive), or the
// whole protocol with the door negotiating (Active).
enum class LineTelnet : uint8_t { Raw, Passive, Active };

struct LineSetting {
  LineKind kind = LineKind::Stdio;
  std::string host; // listen and connect kinds
  uint16_t port = 0;
  int fd = -1;                           // fd:N
  std::string device;                    // serial
  std::optional<uint32_t> bitsPerSecond; // empty: the kind's default
  LineCharset charset = LineCharset::Cp437;
  LineTelnet telnet = LineTelnet::Passive; // the kind's default unless named
  bool rawKeys = false;                    // the caller's bytes as they come

  bool operator==(const LineSetting&) const = default;
};

// Throws std::runtime_error naming the text when it is not a LINE.
LineSetting parseLineSetting(std::string_view text);

// The telnet a kind speaks when the setting names none.
LineTelnet defaultTelnet(LineKind kind);

} // namespace lnx
