#pragma once

#include <locale.h>

#include <cstdint>
#include <string>

#include "system/system.h"

namespace veltrane {

// The millisecond counter (CLOCK_BOOTTIME, kept to 32 bits so that it wraps like the Windows
// counter) and the local date and time in the user's locale.
class LinuxClock {
 public:
  // Takes the time zone and the LC_TIME locale from the environment, once.
  LinuxClock();
  ~LinuxClock();
  LinuxClock(const LinuxClock&) = delete;
  LinuxClock& operator=(const LinuxClock&) = delete;

  // Milliseconds since boot, suspend included, modulo 2^32.
  std::uint32_t GetTickCount();
  // Local date and time of now; wDayOfWeek 0 is Sunday.
  SystemTime GetLocalTime();
  // The time of day of t in the LC_TIME locale's time format.
  std::string FormatLongTime(const SystemTime& t);

 private:
  locale_t timeLocale_;
};

}  // namespace veltrane
