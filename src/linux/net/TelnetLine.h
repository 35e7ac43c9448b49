#pragma once
#include <string>
#include <string_view>

#include "linux/line/StreamLine.h"
#include "linux/net/TelnetCodec.h"

namespace lnx {

// A caller on a telnet connection: a StreamLine with the telnet layer between the door
// and the wire. An active line's opening negotiation goes out when the line is made; the
// replies a client's requests need go out as soon as the request has been read. A passive
// line sends neither (see TelnetCodec).
class TelnetLine : public StreamLine {
 public:
  TelnetLine(int readFd, int writeFd, ByteStream::Ownership ownership,
             uint32_t bitsPerSecond = kDefaultBitsPerSecond,
             TelnetCodec::Mode mode = TelnetCodec::Mode::Active);

  const TelnetCodec& codec() const { return telnet; }

 protected:
  std::string_view fromWire(std::string_view wire) override;
  std::string_view toWire(std::string_view bytes) override;

 private:
  TelnetCodec telnet;
  std::string decoded;
  std::string encoded;
};

} // namespace lnx
