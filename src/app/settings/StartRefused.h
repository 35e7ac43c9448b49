#pragma once
#include <stdexcept>

namespace lnx {

// The door will not start as asked (a setting that would hand the caller the sysop's
// side, a drop file that cannot be read): said on stderr with exit status 2, before any
// caller is answered.
struct StartRefused : std::runtime_error {
  using std::runtime_error::runtime_error;
};

} // namespace lnx
