#pragma once

#include <cstdint>
#include <string>

#include "system/system.h"

namespace veltrane {

// The millisecond counter and the local date and time, with the user's long time format.
class Win32Clock {
 public:
  std::uint32_t GetTickCount();
  SystemTime GetLocalTime();
  // GetTimeFormatA for the user's default locale with its own (long) time format.
  std::string FormatLongTime(const SystemTime& t);
};

}  // namespace veltrane
