#pragma once
#include <cstdint>
#include <stdexcept>
#include <string>

namespace pc {

// A failed DOS operation. It is thrown where the failure happens and caught by the
// error trap in force; nothing resumes after it.
class DosError : public std::runtime_error {
 public:
  DosError(int16_t number, const std::string& what) : std::runtime_error(what), number_(number) {}
  int16_t number() const { return number_; }

 private:
  int16_t number_;
};

} // namespace pc
