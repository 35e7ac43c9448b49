// The desk of a build without libwebsockets.
#include <iostream>

#include "app/desk/RunDesk.h"

namespace lnx::desk {

int runDesk(const std::vector<std::string>&) {
  std::cerr
      << "gm_dt10 desk: this gm_dt10 was built without libwebsockets; the desk is not in it\n";
  return 1;
}

} // namespace lnx::desk
