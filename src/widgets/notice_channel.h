#pragma once

#include <functional>
#include <string>

namespace veltrane::widgets {

// A notice for the user where the user looks even while the window is hidden or covered.
struct Notice {
  std::string title;
  std::string text;
  bool urgent = false;       // a warning that something is about to happen to the machine
  bool abortAction = false;  // offers an "Abort" choice
  // Left standing when the run ends, for the user to read and dismiss: what went wrong at the
  // end is told after the window has gone.
  bool lasting = false;
};

// Where notices go: the desktop's notification service, or the tray's balloon. Nothing here
// waits for the user or for the service: a notice that cannot be shown is dropped.
class NoticeChannel {
 public:
  virtual ~NoticeChannel() = default;
  // Shows notice in place of the one shown before, if any.
  virtual void Show(const Notice& notice) = 0;
  // Takes the shown notice away.
  virtual void Close() = 0;
  // A descriptor the message loop watches for the channel's events; -1 for none.
  virtual int EventDescriptor() { return -1; }
  // Handles the events that are waiting; the loop calls it when the descriptor is readable.
  virtual void ProcessEvents() {}

  // Set by the application: the user chose Abort on the notice, or clicked the notice.
  std::function<void()> OnAbort;
  std::function<void()> OnClick;
};

}  // namespace veltrane::widgets
