#include "system/linux/linux_clock.h"

namespace veltrane {

// TODO(engine): CLOCK_BOOTTIME and the locale's time format.
std::uint32_t LinuxClock::GetTickCount() { return 0; }
SystemTime LinuxClock::GetLocalTime() { return {}; }
std::string LinuxClock::FormatLongTime(const SystemTime&) { return {}; }

}  // namespace veltrane
