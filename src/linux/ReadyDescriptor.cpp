/*
 * Keeps one process-wide eventfd with a count of 1, which polls as readable.
 */
#include "linux/ReadyDescriptor.h"

#include <sys/eventfd.h>

namespace lnx {

int alwaysReadableDescriptor() {
  static const int descriptor = eventfd(1, EFD_CLOEXEC);
  return descriptor;
}

} // namespace lnx
