// Feeds outside bytes to the telnet layer and the UTF-8 translator, split where the
// first byte says, so sequences spanning reads are exercised too.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "linux/net/TelnetCodec.h"
#include "linux/text/Utf8Translator.h"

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
  return 0;
}
