#pragma once

#include <functional>

#include "widgets/component.h"

namespace veltrane::widgets {

// A repeating timer of the user-interface thread (enabled, 1000 ms at first). Enabling it or
// changing the interval starts the interval afresh.
class Timer final : public Component {
 public:
  Timer(Form& owner, std::string name);
  ~Timer() override;

  void SetInterval(unsigned milliseconds);
  unsigned Interval() const { return interval_; }

  void SetEnabled(bool enabled);
  bool Enabled() const { return enabled_; }

  // For backends: one tick (the handler, unguarded).
  void Tick() {
    if (OnTimer) OnTimer();
  }

  std::function<void()> OnTimer;

 private:
  unsigned interval_ = 1000;
  bool enabled_ = true;
};

}  // namespace veltrane::widgets
