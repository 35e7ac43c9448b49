// Terminal key bytes at fuzzed times: every key out is one byte, or 0 and a scan code.
#include <cstddef>
#include <cstdint>
#include <string>

#include "console/views/KeyDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  lnx::KeyDecoder decoder;
  uint64_t now = 0;
  for (size_t i = 0; i + 1 < size; i += 2) {
    now += data[i] % 64; // the gap before the byte
    decoder.feed(std::string(1, static_cast<char>(data[i + 1])), now);
    decoder.poll(now);
    while (decoder.hasKey()) {
      std::string key = decoder.takeKey();
      if (key.empty() || key.size() > 2 || (key.size() == 2 && key[0] != '\0') ||
          (key.size() == 1 && key[0] == '\0')) {
        __builtin_trap();
      }
    }
  }
  return 0;
}
