// Arbitrary text as a COM port's line. What parses is a setting a line can be opened
// from (only the fields of its kind set, telnet only on a connection, telnet-listen always
// active), and written back
// in the setting's own syntax it parses to the same setting again.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "linux/port/LineSetting.h"
#include "support/Fail.h"

namespace {

using lnx::LineKind;

// A host holding a colon goes in brackets so that its own colons stay apart from the one before
// the port: host "::1" with port 23 is written "[::1]:23". A host that already starts with "["
// gets an outer pair too.
std::string hostText(const std::string& host) {
  return host.find(':') != std::string::npos || (!host.empty() && host.front() == '[')
             ? "[" + host + "]"
             : host;
}

// Adds the options in one fixed order. Pass speed as false when the text already carries the
// speed. A charset or telnet value with no branch here adds nothing, so the parser has to arrive
// at it by default.
std::string withSettings(std::string text, const lnx::LineSetting& setting, bool speed) {
  if (speed && setting.bitsPerSecond)
    text += ",bps=" + std::to_string(*setting.bitsPerSecond);
  if (setting.charset == lnx::LineCharset::Utf8)
    text += ",utf8";
  if (setting.charset == lnx::LineCharset::Auto)
    text += ",auto";
  if (setting.telnet == lnx::LineTelnet::Active)
    text += ",telnet";
  if (setting.telnet == lnx::LineTelnet::Passive)
    text += ",passive";
  if (setting.telnet == lnx::LineTelnet::Raw)
    text += ",raw";
  if (setting.rawKeys)
    text += ",rawkeys";
  return text;
}

// The setting written as the settings file would say it.
std::string written(const lnx::LineSetting& setting) {
  std::string text;
  // There is no default case: a kind without its own case would leave only the options in the
  // text.
  switch (setting.kind) {
  case LineKind::TelnetListen:
    text = "telnet-listen:" + hostText(setting.host) + ":" + std::to_string(setting.port);
    break;
  case LineKind::TcpListen:
    text = "tcp-listen:" + hostText(setting.host) + ":" + std::to_string(setting.port);
    break;
  case LineKind::TcpConnect:
    text = "tcp-connect:" + hostText(setting.host) + ":" + std::to_string(setting.port);
    break;
  case LineKind::Descriptor:
    text = "fd:" + std::to_string(setting.fd);
    break;
  case LineKind::Stdio:
    text = "stdio";
    break;
  case LineKind::Serial:
    // A device name may hold "@" only when a speed follows it.
    text = "serial:" + setting.device;
    // The speed goes behind "@" here, and false keeps withSettings from adding it again as
    // ",bps=": device "/dev/ttyS0" at 9600 gives "serial:/dev/ttyS0@9600".
    if (setting.bitsPerSecond)
      return withSettings(text + "@" + std::to_string(*setting.bitsPerSecond), setting, false);
    break;
  case LineKind::Pty:
    text = "pty";
    break;
  case LineKind::DropFile:
    text = "dropfile";
    break;
  }
  return withSettings(text, setting, true);
}

void checkFields(const lnx::LineSetting& setting) {
  const bool network = setting.kind == LineKind::TelnetListen ||
                       setting.kind == LineKind::TcpListen || setting.kind == LineKind::TcpConnect;
  // An empty host and port 0 count as unset. The listening kinds may still have port 0; only
  // tcp-connect is refused it below.
  if (!network && (!setting.host.empty() || setting.port != 0))
    fuzz::fail("a host or port on a line that is not a network line");
  // Comparing the two truths catches both directions: an fd line with a negative number, and
  // another kind with a number of 0 or more.
  if ((setting.kind == LineKind::Descriptor) != (setting.fd >= 0))
    fuzz::fail("a descriptor number on a line that is not fd:N, or none on one that is");
  if ((setting.kind == LineKind::Serial) == setting.device.empty())
    fuzz::fail("a device on a line that is not serial, or none on a serial line");
  if (setting.kind == LineKind::TcpConnect && setting.port == 0)
    fuzz::fail("a connect to port 0");
  if (setting.kind == LineKind::TelnetListen && setting.telnet != lnx::LineTelnet::Active)
    fuzz::fail("a telnet-listen line that does not speak telnet");
  // Descriptor, stdio and drop file lines are not held to Raw here.
  if (setting.telnet != lnx::LineTelnet::Raw &&
      (setting.kind == LineKind::Serial || setting.kind == LineKind::Pty))
    fuzz::fail("telnet on a line that is not a connection");
  // A comma starts an option in the written form, so a device name holding one would not read back
  // whole.
  if (setting.kind == LineKind::Serial && setting.device.find(',') != std::string::npos)
    fuzz::fail("a serial device name holding a comma");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  lnx::LineSetting setting;
  try {
    setting = lnx::parseLineSetting(text);
  } catch (const std::runtime_error& error) {
    // The prefix is exactly 10 characters long; a shorter message compares unequal and fails as
    // well. Exceptions of other types are not caught and end the run.
    if (std::string_view(error.what()).substr(0, 10) != "bad line \"")
      fuzz::fail("a failure that does not name the line");
    return 0;
  }
  // This comes before writing back because written() leaves out fields foreign to the kind.
  checkFields(setting);
  const std::string again = written(setting);
  lnx::LineSetting reparsed;
  try {
    reparsed = lnx::parseLineSetting(again);
  } catch (const std::runtime_error&) {
    fuzz::fail("a setting written back does not parse");
  }
  // Settings are compared, not texts, since written() picks one spelling and option order that the
  // input need not share.
  if (!(reparsed == setting))
    fuzz::fail("a setting written back parses to another setting");
  return 0;
}
