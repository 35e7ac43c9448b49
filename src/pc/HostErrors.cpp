/*
 * Maps a host errno to the door's failure number and joins it with a message into a DosError for
 * the caller to throw.
 */
#include "pc/HostErrors.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "pc/FailureNumber.h"

namespace pc {

int16_t failureForErrno(int error) {
  switch (error) {
  case ENOENT:
    return kFileNotFound;
  case ENOTDIR:
    return kPathNotFound;
  case EACCES:
  case EPERM:
  case EROFS:
    return kPermissionDenied;
  case ENOSPC:
  case EDQUOT:
  case EFBIG:
    return kDiskFull;
  case EMFILE:
  case ENFILE:
    return kTooManyFiles;
  case EISDIR:
    return kPathFileAccessError;
  case EBUSY:
  case ETXTBSY:
    return kFileAlreadyOpen;
  case ENAMETOOLONG:
    return kBadFileName;
  case EIO:
  // Any errno without a case of its own ends here, so every input yields a number.
  default:
    return kDeviceIoError;
  }
}

// "open", "A.TXT" and ENOENT give number 53 and the text "open A.TXT: " followed by the host's
// wording.
DosError hostError(std::string_view operation, std::string_view dosName, int error) {
  std::string message(operation);
  message += " ";
  message += dosName;
  message += ": ";
  message += std::strerror(error);
  return DosError(failureForErrno(error), message);
}

} // namespace pc
