/*
 * Feeds setting texts to lnx::parseLineSetting and compares the results, without opening a line.
 * Accepted texts are set against LineSetting values built by make. Since make asks defaultTelnet
 * for the mode, a second table spells the modes out and would catch a wrong default that both
 * sides of the first share. The last table holds texts that must throw, with a message quoting the
 * whole text.
 */
#include <gtest/gtest.h>

#include <string>

#include "linux/port/LineSetting.h"

namespace {

using lnx::LineCharset;
using lnx::LineKind;
using lnx::LineSetting;
using lnx::LineTelnet;

LineSetting make(LineKind kind, std::string host = "", uint16_t port = 0) {
  LineSetting setting;
  setting.kind = kind;
  setting.host = std::move(host);
  setting.port = port;
  setting.telnet = lnx::defaultTelnet(kind);
  return setting;
}

TEST(LineSetting, ParsesEveryKindAndSetting) {
  struct Row {
    const char* text;
    LineSetting setting;
  };
  // Variants begin as copies of a base setting, so fd has to be 3 here before fdPaced, fdTelnet
  // and fdRaw take it over.
  LineSetting fd3 = make(LineKind::Descriptor);
  fd3.fd = 3;
  LineSetting fdPaced = fd3;
  fdPaced.bitsPerSecond = 19200;
  fdPaced.charset = LineCharset::Utf8;
  LineSetting serial = make(LineKind::Serial);
  serial.device = "/dev/ttyS0";
  // The @38400 suffix on a serial device ends up in the same field as the bps option.
  LineSetting serialAt = serial;
  serialAt.bitsPerSecond = 38400;
  LineSetting telnetPaced = make(LineKind::TelnetListen, "127.0.0.1", 2323);
  telnetPaced.bitsPerSecond = 38400;
  LineSetting unpaced = make(LineKind::Stdio);
  unpaced.bitsPerSecond = 0;
  // No charset is set here: in pty,utf8,cp437 the later charset replaces the earlier, which gives
  // a plain pty again.
  LineSetting backToCp437 = make(LineKind::Pty);
  LineSetting telnetAuto = make(LineKind::TelnetListen, "127.0.0.1", 2323);
  telnetAuto.charset = LineCharset::Auto;
  LineSetting fdTelnet = fd3;
  fdTelnet.telnet = LineTelnet::Active;
  LineSetting stdioTelnetAuto = make(LineKind::Stdio);
  stdioTelnetAuto.telnet = LineTelnet::Active;
  stdioTelnetAuto.charset = LineCharset::Auto;
  LineSetting connectRaw = make(LineKind::TcpConnect, "127.0.0.1", 4000);
  connectRaw.rawKeys = true;
  LineSetting fdRaw = fd3;
  fdRaw.telnet = LineTelnet::Raw;
  LineSetting stdioAuto = make(LineKind::Stdio);
  stdioAuto.charset = LineCharset::Auto;
  LineSetting listenAuto = make(LineKind::TcpListen, "127.0.0.1", 2323);
  listenAuto.charset = LineCharset::Auto;
  LineSetting connectPassive = make(LineKind::TcpConnect, "127.0.0.1", 4000);
  connectPassive.telnet = LineTelnet::Passive;
  LineSetting handedAuto = make(LineKind::DropFile);
  handedAuto.charset = LineCharset::Auto;
  LineSetting serialAuto = serial;
  serialAuto.charset = LineCharset::Auto;
  // The last option of a sort stands: fd:3,raw,passive ends as Passive, the default for fd, and so
  // equals fd3. The brackets around ::1 are dropped from the host, 65535 is the highest port, and
  // a listening port of 0 is accepted.
  const Row rows[] = {
      {"fd:3,raw", fdRaw},
      {"fd:3,raw,passive", fd3},
      {"stdio,passive", make(LineKind::Stdio)},
      {"stdio,auto", stdioAuto},
      {"tcp-listen:127.0.0.1:2323,auto", listenAuto},
      {"tcp-connect:127.0.0.1:4000,passive", connectPassive},
      {"dropfile", make(LineKind::DropFile)},
      {"dropfile,auto", handedAuto},
      {"serial:/dev/ttyS0,raw,auto", serialAuto},
      {"fd:3,telnet", fdTelnet},
      {"stdio,telnet,auto", stdioTelnetAuto},
      {"tcp-connect:127.0.0.1:4000,rawkeys", connectRaw},
      {"telnet-listen:127.0.0.1:2323,telnet", make(LineKind::TelnetListen, "127.0.0.1", 2323)},
      {"telnet-listen:127.0.0.1:2323", make(LineKind::TelnetListen, "127.0.0.1", 2323)},
      {"telnet-listen:127.0.0.1:2323,bps=38400", telnetPaced},
      {"tcp-listen:localhost:0", make(LineKind::TcpListen, "localhost", 0)},
      {"tcp-connect:bbs.example:23", make(LineKind::TcpConnect, "bbs.example", 23)},
      {"tcp-connect:[::1]:65535", make(LineKind::TcpConnect, "::1", 65535)},
      {"fd:3", fd3},
      {"fd:3,bps=19200,utf8", fdPaced},
      {"stdio", make(LineKind::Stdio)},
      {"stdio,bps=0", unpaced},
      {"serial:/dev/ttyS0", serial},
      {"serial:/dev/ttyS0@38400", serialAt},
      {"pty", make(LineKind::Pty)},
      {"pty,utf8,cp437", backToCp437},
      {"telnet-listen:127.0.0.1:2323,auto", telnetAuto},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(lnx::parseLineSetting(row.text), row.setting) << row.text;
  }
}

// A line a BBS hands over listens for telnet without starting it; a line the door answers
// or calls itself speaks what its kind says; a named mode always wins.
TEST(LineSetting, EachKindSpeaksItsOwnTelnetUnlessOneIsNamed) {
  // A change to a kind's default mode has to be made in this table as well. In the last row raw
  // follows telnet and wins.
  const struct {
    const char* text;
    LineTelnet telnet;
  } rows[] = {
      {"fd:3", LineTelnet::Passive},
      {"stdio", LineTelnet::Passive},
      {"dropfile", LineTelnet::Passive},
      {"telnet-listen:127.0.0.1:0", LineTelnet::Active},
      {"tcp-listen:127.0.0.1:0", LineTelnet::Raw},
      {"tcp-connect:127.0.0.1:1", LineTelnet::Raw},
      {"serial:/dev/ttyS0", LineTelnet::Raw},
      {"pty", LineTelnet::Raw},
      {"fd:3,telnet", LineTelnet::Active},
      {"stdio,raw", LineTelnet::Raw},
      {"dropfile,telnet", LineTelnet::Active},
      {"tcp-listen:127.0.0.1:0,passive", LineTelnet::Passive},
      {"tcp-connect:127.0.0.1:1,telnet,raw", LineTelnet::Raw},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(lnx::parseLineSetting(row.text).telnet, row.telnet) << row.text;
  }
}

TEST(LineSetting, RejectsBadSpecsNamingThem) {
  // Several rows sit just beside an accepted text. Port 65536 is one past the limit, and port 0 is
  // refused for tcp-connect although tcp-listen takes it. An IPv6 host needs its brackets, since
  // its own colons blur where the port begins. 99999999999 doesn't fit in 32 bits. telnet-listen
  // refuses raw and passive, serial and pty refuse telnet, and names are case-sensitive.
  const char* bad[] = {
      "",
      "modem",
      "telnet-listen",
      "telnet-listen:",
      "telnet-listen:2323",
      "telnet-listen:127.0.0.1:",
      "telnet-listen:127.0.0.1:65536",
      "telnet-listen:127.0.0.1:23x",
      "telnet-listen:127.0.0.1:-1",
      "tcp-connect:127.0.0.1:0",
      "tcp-connect:::1:23",
      "tcp-connect:[::1:23",
      "fd:",
      "fd:x",
      "fd:-1",
      "fd:99999999999",
      "serial:",
      "serial:@9600",
      "serial:/dev/ttyS0@fast",
      "stdio:x",
      "pty:1",
      "stdio,",
      "stdio,bps=",
      "stdio,bps=12ab",
      "stdio,bps=99999999999",
      "stdio,latin1",
      "serial:/dev/ttyS0,telnet",
      "serial:/dev/ttyS0,passive",
      "pty,telnet",
      "telnet-listen:127.0.0.1:2323,raw",
      "telnet-listen:127.0.0.1:2323,passive",
      "dropfile:3",
      "stdio,Passive",
      "STDIO",
  };
  for (const char* text : bad) {
    // An exception not derived from std::runtime_error would leave the loop and end the test with
    // the later rows untried.
    try {
      lnx::parseLineSetting(text);
      ADD_FAILURE() << "accepted \"" << text << "\"";
    } catch (const std::runtime_error& error) {
      // The quotes are part of the search, so for stdio,bps=12ab a message that names just "12ab"
      // fails.
      EXPECT_NE(std::string(error.what()).find("\"" + std::string(text) + "\""), std::string::npos)
          << error.what();
    }
  }
}

} // namespace
