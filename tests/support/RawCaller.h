#pragma once
// A raw TCP caller on loopback: what it receives is kept, in order. Every read is bounded.
#include <cstdint>
#include <string>

namespace e2e {

class RawCaller {
 public:
  RawCaller() = default;
  ~RawCaller() { hangUp(); }
  RawCaller(const RawCaller&) = delete;
  RawCaller& operator=(const RawCaller&) = delete;

  bool connectTo(uint16_t port); // on 127.0.0.1
  void hangUp();
  void send(const std::string& bytes);
  // Reads until the bytes received hold text; false at the end of the connection or after
  // a quiet spell.
  bool receiveUntil(const std::string& text);
  // Reads until the door closes the connection, each read within the bound.
  bool receiveToEnd();

  std::string received;

 private:
  int fd_ = -1;
};

} // namespace e2e
