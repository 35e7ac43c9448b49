// Feeds outside bytes to the telnet layer, active and passive, and the UTF-8 translator,
// split where the first byte says, so sequences spanning reads are exercised too. A
// passive layer never sends a byte of its own, gives a stream without 0xFF back
// unchanged, and leaves the door's bytes alone until the peer has sent a command.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "linux/net/TelnetCodec.h"
#include "linux/text/Utf8Translator.h"
#include "support/Fail.h"

namespace {

void passiveChecks(std::string_view first, std::string_view second) {
  lnx::TelnetCodec codec(lnx::TelnetCodec::Mode::Passive);
  if (!codec.start().empty())
    fuzz::fail("a passive layer opened a negotiation");
  std::string decoded;
  for (std::string_view part : {first, second}) {
    decoded += codec.decode(part);
    if (!codec.takeReplies().empty())
      fuzz::fail("a passive layer answered");
  }
  const std::string wire = std::string(first) + std::string(second);
  if (wire.find('\xff') == std::string::npos && decoded != wire)
    fuzz::fail("a passive layer changed a stream without IAC");
  if (!codec.peerSpokeTelnet() && codec.toWire(decoded) != decoded)
    fuzz::fail("a passive layer doubled 0xFF before the peer spoke telnet");
  if (codec.peerSpokeTelnet() && codec.toWire(decoded) != lnx::TelnetCodec::encode(decoded))
    fuzz::fail("a passive layer left 0xFF single after the peer spoke telnet");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) {
    return 0;
  }
  std::size_t cut = data[0] % size;
  std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  cut = cut < bytes.size() ? cut : bytes.size();
  lnx::TelnetCodec codec;
  codec.start();
  lnx::Utf8Translator translator;
  for (std::string_view part : {bytes.substr(0, cut), bytes.substr(cut)}) {
    std::string decoded = codec.decode(part);
    codec.takeReplies();
    translator.fromCaller(decoded);
    translator.toCaller(lnx::TelnetCodec::encode(decoded));
  }
  passiveChecks(bytes.substr(0, cut), bytes.substr(cut));
  return 0;
}
