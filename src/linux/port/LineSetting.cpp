/*
 * Turns the text of a line into a LineSetting. The part before the first comma picks the kind with
 * its address, descriptor or device; the later parts are applied in order over what it set. A
 * telnet choice is held back until the last part is read, since its default and its limits depend
 * on the kind. Bad input ends in a std::runtime_error that quotes the whole text, so a caller gets
 * a complete setting or none.
 */
#include "linux/port/LineSetting.h"

#include <charconv>
#include <stdexcept>
#include <vector>

namespace lnx {
namespace {

[[noreturn]] void reject(std::string_view text, const std::string& why) {
  throw std::runtime_error("bad line \"" + std::string(text) + "\": " + why);
}

// Empty parts are kept, so the result has at least one element and front() is valid even for an
// empty text. "pty," gives "pty" and "", and the empty part is then rejected as an unknown
// setting. The parts are views into text.
std::vector<std::string_view> splitAtCommas(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t from = 0;
  for (;;) {
    std::size_t comma = text.find(',', from);
    parts.push_back(text.substr(from, comma == std::string_view::npos ? comma : comma - from));
    if (comma == std::string_view::npos) {
      return parts;
    }
    from = comma + 1;
  }
}

// Ten digits are enough for 4294967295 and cannot overflow 64 bits; each caller checks its own
// upper limit. The end check refuses "80x", and an unsigned from_chars takes no sign.
std::optional<uint64_t> decimal(std::string_view digits) {
  uint64_t value = 0;
  if (digits.empty() || digits.size() > 10) {
    return std::nullopt;
  }
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc() || end != digits.data() + digits.size()) {
    return std::nullopt;
  }
  return value;
}

uint32_t bitsPerSecond(std::string_view text, std::string_view digits) {
  auto value = decimal(digits);
  if (!value || *value > UINT32_MAX) {
    reject(text, "speed \"" + std::string(digits) + "\" is not a number of bits per second");
  }
  return static_cast<uint32_t>(*value);
}

void parseHostPort(std::string_view text, std::string_view address, LineSetting& setting) {
  // The last colon divides host from port, so "[::1]:23" gives "[::1]" and "23".
  std::size_t colon = address.rfind(':');
  if (colon == std::string_view::npos || colon == 0) {
    reject(text, "expected HOST:PORT");
  }
  std::string_view host = address.substr(0, colon);
  if (host.front() == '[') {
    // Three characters at least: "[]" would leave an empty host.
    if (host.size() < 3 || host.back() != ']') {
      reject(text, "an IPv6 address needs its closing bracket");
    }
    host = host.substr(1, host.size() - 2);
  } else if (host.find(':') != std::string_view::npos) {
    reject(text, "an IPv6 address goes in brackets");
  }
  auto port = decimal(address.substr(colon + 1));
  if (!port || *port > 65535) {
    reject(text, "port \"" + std::string(address.substr(colon + 1)) + "\" is not 0..65535");
  }
  setting.host = std::string(host);
  setting.port = static_cast<uint16_t>(*port);
}

void parseKind(std::string_view text, std::string_view kind, LineSetting& setting) {
  std::size_t colon = kind.find(':');
  std::string_view name = kind.substr(0, colon);
  std::string_view argument = colon == std::string_view::npos ? "" : kind.substr(colon + 1);
  bool hasArgument = colon != std::string_view::npos;
  if (name == "telnet-listen" || name == "tcp-listen" || name == "tcp-connect") {
    setting.kind = name == "telnet-listen" ? LineKind::TelnetListen
                   : name == "tcp-listen"  ? LineKind::TcpListen
                                           : LineKind::TcpConnect;
    parseHostPort(text, argument, setting);
    // Port 0 is refused only here; the listening kinds keep it.
    if (setting.kind == LineKind::TcpConnect && setting.port == 0) {
      reject(text, "cannot connect to port 0");
    }
  } else if (name == "fd") {
    auto fd = decimal(argument);
    if (!fd || *fd > INT32_MAX) {
      reject(text, "expected fd:N with N a descriptor number");
    }
    setting.kind = LineKind::Descriptor;
    setting.fd = static_cast<int>(*fd);
  } else if (name == "serial") {
    // The last '@' starts the speed: "/dev/ttyS0@9600" gives the device and 9600. With no '@',
    // substr takes the whole argument and the speed keeps its default.
    std::size_t at = argument.rfind('@');
    setting.kind = LineKind::Serial;
    setting.device = std::string(argument.substr(0, at));
    if (setting.device.empty()) {
      reject(text, "expected serial:DEVICE");
    }
    if (at != std::string_view::npos) {
      setting.bitsPerSecond = bitsPerSecond(text, argument.substr(at + 1));
    }
  } else if ((name == "stdio" || name == "pty" || name == "dropfile") && !hasArgument) {
    setting.kind = name == "stdio" ? LineKind::Stdio
                   : name == "pty" ? LineKind::Pty
                                   : LineKind::DropFile;
  } else {
    reject(text, "unknown kind of line \"" + std::string(kind) + "\"");
  }
}

// Returns the telnet the part names, if it names one.
std::optional<LineTelnet> telnetNamed(std::string_view part) {
  if (part == "telnet")
    return LineTelnet::Active;
  if (part == "passive")
    return LineTelnet::Passive;
  if (part == "raw")
    return LineTelnet::Raw;
  return std::nullopt;
}

void parseSetting(std::string_view text, std::string_view part, LineSetting& setting) {
  if (part == "cp437") {
    setting.charset = LineCharset::Cp437;
  } else if (part == "utf8") {
    setting.charset = LineCharset::Utf8;
  } else if (part == "auto") {
    setting.charset = LineCharset::Auto;
  } else if (part == "rawkeys") {
    setting.rawKeys = true;
  } else if (part.substr(0, 4) == "bps=") {
    // Applied after the first part, so it replaces a speed given there with '@'.
    setting.bitsPerSecond = bitsPerSecond(text, part.substr(4));
  } else {
    reject(text, "unknown setting \"" + std::string(part) + "\"");
  }
}

} // namespace

LineSetting parseLineSetting(std::string_view text) {
  std::vector<std::string_view> parts = splitAtCommas(text);
  LineSetting setting;
  parseKind(text, parts.front(), setting);
  std::optional<LineTelnet> named;
  for (std::size_t i = 1; i < parts.size(); ++i) {
    if (std::optional<LineTelnet> telnet = telnetNamed(parts[i])) {
      // The last telnet word wins: "raw,passive" ends as passive.
      named = telnet;
    } else {
      parseSetting(text, parts[i], setting);
    }
  }
  setting.telnet = named.value_or(defaultTelnet(setting.kind));
  if (setting.kind == LineKind::TelnetListen && setting.telnet != LineTelnet::Active) {
    reject(text, "telnet-listen always speaks telnet");
  }
  // Serial and pty lines default to raw, so only a "telnet" or "passive" written in the text is
  // rejected here.
  if (setting.telnet != LineTelnet::Raw &&
      (setting.kind == LineKind::Serial || setting.kind == LineKind::Pty)) {
    reject(text, "telnet runs on a connection: fd, stdio, dropfile, tcp-connect or tcp-listen");
  }
  return setting;
}

LineTelnet defaultTelnet(LineKind kind) {
  switch (kind) {
  case LineKind::TelnetListen:
    return LineTelnet::Active;
  case LineKind::Descriptor:
  case LineKind::Stdio:
  case LineKind::DropFile:
    return LineTelnet::Passive;
  case LineKind::TcpListen:
  case LineKind::TcpConnect:
  case LineKind::Serial:
  case LineKind::Pty:
    return LineTelnet::Raw;
  }
  return LineTelnet::Raw;
}

} // namespace lnx
