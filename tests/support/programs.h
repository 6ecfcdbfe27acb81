#pragma once

#include <cstddef>
#include <cstdint>

#include "store/shutdown_program.h"

namespace veltrane::testing {

// An active program due on one day (Days index, 0 = Sunday) at hour:minute, with no action set.
inline ShutdownProgram DueAt(int dayIndex, std::int32_t hour, std::int32_t minute,
                             std::int32_t delaySeconds = 0) {
  ShutdownProgram program;
  program.Days[static_cast<std::size_t>(dayIndex)] = 1;
  program.Hour.set(hour);
  program.Minute.set(minute);
  program.DelaySeconds.set(delaySeconds);
  program.Active = 1;
  return program;
}

}  // namespace veltrane::testing
