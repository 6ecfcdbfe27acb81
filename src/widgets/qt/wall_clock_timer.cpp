/*
 * Runs a callback once when the wall clock reaches a deadline or is set to another time. Start
 * arms a timer descriptor, and its notifier brings the expiry into the event loop.
 */
#include "widgets/qt/wall_clock_timer.h"

#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <ctime>

namespace veltrane::widgets {

WallClockTimer::WallClockTimer(std::function<void()> onExpired)
    : fd_(timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC)),
      onExpired_(std::move(onExpired)) {
  if (fd_ < 0) return;
  notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
  notifier_->setEnabled(false);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(),
                   [this] { Expired(); });
}

WallClockTimer::~WallClockTimer() {
  notifier_.reset();
  if (fd_ >= 0) close(fd_);
}

void WallClockTimer::Start(unsigned milliseconds) {
  if (fd_ < 0) return;
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  // The nanosecond sum can exceed a second and is carried over: 1500 ms from 10.7 s gives 1.2
  // billion, hence second 12 and 200 million nanoseconds.
  const std::int64_t nanoseconds = now.tv_nsec + std::int64_t{milliseconds % 1000} * 1000000;
  itimerspec when{};
  when.it_value.tv_sec = now.tv_sec + milliseconds / 1000 + nanoseconds / 1000000000;
  when.it_value.tv_nsec = static_cast<long>(nanoseconds % 1000000000);
  timerfd_settime(fd_, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &when, nullptr);
  notifier_->setEnabled(true);
}

void WallClockTimer::Stop() {
  if (fd_ < 0) return;
  const itimerspec disarmed{};
  // A zero expiry time disarms the timer.
  timerfd_settime(fd_, 0, &disarmed, nullptr);
  notifier_->setEnabled(false);
}

void WallClockTimer::Expired() {
  // Either the time has come or the clock was set (the read fails with ECANCELED): both
  // end the sleep.
  std::uint64_t expirations = 0;
  // Nothing has expired yet, so the notifier stays on.
  if (read(fd_, &expirations, sizeof expirations) < 0 && errno == EAGAIN) return;
  // Switched off before the callback, so that a Start made inside it stays in force.
  notifier_->setEnabled(false);
  onExpired_();
}

}  // namespace veltrane::widgets
