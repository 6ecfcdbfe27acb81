#pragma once

#include <QSocketNotifier>
#include <functional>
#include <memory>

namespace veltrane::widgets {

// A one-shot timer on the wall clock (Linux timerfd, CLOCK_REALTIME, absolute, cancelled when
// the clock is set). Qt's timers follow the monotonic clock, which stands still while the
// machine is suspended: a sleep of a minute begun before a suspend would end a minute after
// the resume. This one ends at the resume when its time has passed meanwhile, and at once when
// the clock is set, so that whoever armed it can look at the clock again.
class WallClockTimer {
 public:
  explicit WallClockTimer(std::function<void()> onExpired);
  ~WallClockTimer();
  WallClockTimer(const WallClockTimer&) = delete;
  WallClockTimer& operator=(const WallClockTimer&) = delete;

  // Arms for milliseconds from now, replacing any earlier arming.
  void Start(unsigned milliseconds);
  void Stop();

 private:
  void Expired();

  int fd_ = -1;
  std::unique_ptr<QSocketNotifier> notifier_;
  std::function<void()> onExpired_;
};

}  // namespace veltrane::widgets
