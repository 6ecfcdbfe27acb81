#pragma once

#include <functional>

#include "widgets/component.h"

namespace veltrane::widgets {

// A repeating timer of the user-interface thread (enabled, 1000 ms at first). Enabling it or
// changing the interval starts the interval afresh.
//
// An interval longer than a second is a sleep by the wall clock: when the machine resumes
// after its end has passed, or when the clock is set, the timer ticks at once, so that its
// owner can look at the clock again.
//
// A tick never re-enters its own handler: a tick that comes while the handler of an earlier
// one is still running (behind a message box or a modal dialog, whose nested loop goes on
// dispatching timer messages) is skipped, not queued. Other timers keep ticking. An error that
// escapes a tick goes to an error box that waits for nobody: the next tick comes on time.
class Timer final : public Component {
 public:
  Timer(Form& owner, std::string name);
  ~Timer() override;

  void SetInterval(unsigned milliseconds);
  unsigned Interval() const { return interval_; }

  void SetEnabled(bool enabled);
  bool Enabled() const { return enabled_; }

  // For backends: one tick, run through the application's Dispatch; skipped while an earlier
  // tick of this timer is still running.
  void Tick();
  // True while a tick's handler runs.
  bool Ticking() const { return ticking_; }

  std::function<void()> OnTimer;

 private:
  unsigned interval_ = 1000;
  bool enabled_ = true;
  bool ticking_ = false;
};

}  // namespace veltrane::widgets
