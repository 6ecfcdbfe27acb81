#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/clock_tick.h"
#include "engine/headless_window.h"

namespace veltrane {

// Lets the given milliseconds pass: a virtual clock in tests, a sleep in a real run.
using HeadlessWait = std::function<void(std::uint32_t milliseconds)>;
// Told after each tick, numbered from 1.
using HeadlessTickObserver = std::function<void(int tick)>;

// The message loop of a run without a window: ticks after each gap in turn (the last repeats;
// none means the interval each tick armed, a second while the caption shows) until the timer is
// stopped or maxTicks have run. The caller shows the store first (UpdateAll), as the window's first
// activation does. Returns the number of ticks run; errors of a tick propagate.
int RunHeadless(ClockTick& clock, HeadlessWindow& window, const std::vector<std::uint32_t>& gaps,
                int maxTicks, const HeadlessWait& wait, const HeadlessTickObserver& observer = {});

}  // namespace veltrane
