#pragma once

#include <QObject>
#include <functional>
#include <memory>

class QSocketNotifier;

namespace veltrane::widgets {

// Turns SIGTERM, SIGHUP and SIGINT into calls on the user-interface thread: the handler only
// writes the signal's number to a pipe, and a QSocketNotifier reads it in the event loop.
// One bridge at a time per process (the handlers are the process's); the previous handlers
// come back when it is destroyed.
class SignalBridge final : public QObject {
 public:
  explicit SignalBridge(std::function<void(int signal)> onSignal);
  ~SignalBridge() override;

  // Whether the handlers are in place (false when the pipe could not be made).
  bool Installed() const { return notifier_ != nullptr; }

 private:
  void Drain();

  std::function<void(int)> onSignal_;
  int fds_[2] = {-1, -1};
  std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace veltrane::widgets
