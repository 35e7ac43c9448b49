#pragma once
#include <cstdint>

namespace pc {

// The run-time failure numbers the door reports, as DOS-era BASIC numbered them.
enum FailureNumber : int16_t {
  kIllegalFunctionCall = 5, // an argument out of range
  kOverflow = 6,
  kOutOfMemory = 7,
  kOutOfStringSpace = 14,
  kBadFileNameOrNumber = 52,
  kFileNotFound = 53,
  kBadFileMode = 54,
  kFileAlreadyOpen = 55,
  kDeviceIoError = 57,
  kDiskFull = 61,
  kInputPastEnd = 62,
  kBadRecordNumber = 63,
  kBadFileName = 64,
  kTooManyFiles = 67,
  kDeviceUnavailable = 68,
  kPermissionDenied = 70,
  kDiskNotReady = 71,
  kDiskMediumError = 72,
  kPathFileAccessError = 75,
  kPathNotFound = 76,
};

} // namespace pc
