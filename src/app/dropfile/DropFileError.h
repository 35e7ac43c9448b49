#pragma once
#include <stdexcept>

namespace lnx {

// A drop file that cannot be read or makes no sense; the text names the file and line.
struct DropFileError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

} // namespace lnx
