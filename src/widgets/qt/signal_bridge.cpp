/*
 * Carries signals from a handler to a callback in the event loop through a non-blocking pipe. The
 * handler receives no object, so it finds the pipe through an atomic shared at namespace scope.
 */
#include "widgets/qt/signal_bridge.h"

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>

namespace veltrane::widgets {

namespace {

constexpr std::array<int, 3> kSignals = {SIGTERM, SIGHUP, SIGINT};

std::atomic<int> writeEnd{-1};
std::array<struct sigaction, kSignals.size()> previous{};

void OnSignal(int signal) {
  const int savedErrno = errno;
  const auto number = static_cast<unsigned char>(signal);
  const int fd = writeEnd.load();
  if (fd >= 0 && ::write(fd, &number, 1) < 0) {
    // A full pipe already holds enough wake-ups.
  }
  errno = savedErrno;
}

}  // namespace

SignalBridge::SignalBridge(std::function<void(int)> onSignal) : onSignal_(std::move(onSignal)) {
  // On failure notifier_ stays null, which the destructor takes as nothing to undo. Otherwise pipe
  // and notifier are ready before the first handler is installed.
  if (::pipe2(fds_, O_CLOEXEC | O_NONBLOCK) != 0) return;
  writeEnd.store(fds_[1]);
  notifier_ = std::make_unique<QSocketNotifier>(fds_[0], QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { Drain(); });
  for (std::size_t i = 0; i < kSignals.size(); ++i) {
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(kSignals[i], &action, &previous[i]);
  }
}

SignalBridge::~SignalBridge() {
  if (notifier_ == nullptr) return;
  // The old handlers return before the pipe closes, so a late signal cannot write to a closed or
  // reused descriptor.
  for (std::size_t i = 0; i < kSignals.size(); ++i) sigaction(kSignals[i], &previous[i], nullptr);
  writeEnd.store(-1);
  notifier_.reset();
  ::close(fds_[0]);
  ::close(fds_[1]);
}

void SignalBridge::Drain() {
  unsigned char number = 0;
  // Empties the pipe, one callback per byte; the non-blocking read fails once nothing is left.
  while (::read(fds_[0], &number, 1) == 1) {
    if (onSignal_) onSignal_(number);
  }
}

}  // namespace veltrane::widgets
