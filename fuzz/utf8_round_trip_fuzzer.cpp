// The UTF-8 translator between the door's CP437 bytes and a UTF-8 caller. The first byte
// says where to cut the rest into two reads.
//  - From the caller: never more bytes than came in, and a door control (CR, LF, BS, BEL,
//    ESC) only where the caller sent that very byte.
//  - Round trip: door bytes without ESC or byte 3, sent to the caller and read back in two cut
//    reads, come back as each byte's own CP437 byte (or "?" where its glyph stands for a
//    control or for another byte).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "linux/text/Cp437.h"
#include "linux/text/Utf8Translator.h"

namespace {

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "fuzz invariant broken: %s\n", what);
  std::abort();
}

bool isDoorControl(char byte) {
  return byte == '\r' || byte == '\n' || byte == '\b' || byte == '\a' || byte == '\x1b';
}

size_t countOf(std::string_view text, char byte) {
  size_t count = 0;
  for (char c : text)
    count += c == byte ? 1 : 0;
  return count;
}

std::string fromCallerInTwoReads(std::string_view bytes, size_t cut) {
  lnx::Utf8Translator translator;
  return translator.fromCaller(bytes.substr(0, cut)) + translator.fromCaller(bytes.substr(cut));
}

// What a door byte comes back as after a trip to a UTF-8 caller and back.
char afterRoundTrip(char byte) {
  if (isDoorControl(byte))
    return byte;
  const auto value = static_cast<uint8_t>(byte);
  if (value >= 0x20 && value < 0x7F)
    return byte;
  const int back = lnx::cp437Byte(lnx::cp437Glyph(value));
  if (back < 0 || isDoorControl(static_cast<char>(back)))
    return '?';
  return static_cast<char>(back);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0)
    return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  const size_t cut = data[0] % (bytes.size() + 1);

  const std::string fromCaller = fromCallerInTwoReads(bytes, cut);
  if (fromCaller.size() > bytes.size())
    fail("more door bytes than the caller sent");
  for (char control : {'\r', '\n', '\b', '\a', '\x1b'})
    if (countOf(fromCaller, control) > countOf(bytes, control))
      fail("a door control the caller did not send");

  std::string doorBytes(bytes);
  std::string expected;
  for (char& byte : doorBytes) {
    // Escape sequences and host color codes (byte 3 and its index byte) pass raw and are
    // the caller's business, not characters.
    if (byte == '\x1b' || byte == '\x03')
      byte = ' ';
    expected.push_back(afterRoundTrip(byte));
  }
  lnx::Utf8Translator toCaller;
  const std::string wire = toCaller.toCaller(doorBytes);
  if (fromCallerInTwoReads(wire, data[0] % (wire.size() + 1)) != expected)
    fail("door bytes did not survive the trip to a UTF-8 caller and back");
  return 0;
}
