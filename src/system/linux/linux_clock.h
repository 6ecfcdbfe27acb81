#pragma once

#include <cstdint>
#include <string>

#include "system/system.h"

namespace veltrane {

// The millisecond counter (CLOCK_BOOTTIME, kept to 32 bits so that it wraps like the Windows
// counter) and the local date and time in the user's locale.
class LinuxClock {
 public:
  std::uint32_t GetTickCount();
  SystemTime GetLocalTime();
  std::string FormatLongTime(const SystemTime& t);
};

}  // namespace veltrane
