/*
 * Drives the clock by waiting first and ticking after, so a timer already stopped yields no tick.
 */
#include "engine/headless_run.h"

#include <algorithm>
#include <cstddef>

namespace veltrane {

int RunHeadless(ClockTick& clock, HeadlessWindow& window, const std::vector<std::uint32_t>& gaps,
                int maxTicks, const HeadlessWait& wait, const HeadlessTickObserver& observer) {
  int ticks = 0;
  while (ticks < maxTicks && !window.timerStopped) {
    // The index stops at the last entry: gaps of 5 and 10 make three ticks wait 5, 10 and 10 ms.
    const std::uint32_t gap =
        gaps.empty() ? window.tickInterval
                     : gaps[std::min(static_cast<std::size_t>(ticks), gaps.size() - 1)];
    wait(gap);
    clock.Timer1Timer();
    ++ticks;
    if (observer) observer(ticks);
  }
  return ticks;
}

}  // namespace veltrane
