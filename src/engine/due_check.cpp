#include <cstdint>

#include "store/alarm.h"

namespace veltrane {

bool TAlarm::FindDueProgram() {
  // One reading for all ten programs, so that a minute turning over mid-loop cannot split them.
  const SystemTime now = system_.GetLocalTime();
  const std::size_t today = now.wDayOfWeek;  // Days[0] is Sunday, like wDayOfWeek 0
  const std::int32_t hour = now.wHour;
  const std::int32_t minute = now.wMinute;

  bool found = false;
  for (std::int32_t n = 1; n <= kProgramCount; ++n) {
    // Read as the window shows it: a damaged byte means here what it means there.
    if (IsDueAt(slot(n), today, hour, minute)) {
      FCurrent = slot(n);
      FCurrentNumber = n;
      found = true;
    }
  }
  return found;
}

}  // namespace veltrane
