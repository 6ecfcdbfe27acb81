#pragma once

#include <memory>
#include <string>
#include <vector>

#include "widgets/win32/win32_api.h"

namespace veltrane::widgets {

// Message boxes that wait for nobody. MessageBoxW runs a loop of its own until OK; on a thread
// of its own, without an owner, that loop holds neither the program's loop nor its timers.
class Win32ModelessBoxes {
 public:
  // closedMessage is posted to notify, lParam naming the box, when the user closes one.
  Win32ModelessBoxes(HWND notify, UINT closedMessage)
      : notify_(notify), closedMessage_(closedMessage) {}
  Win32ModelessBoxes(const Win32ModelessBoxes&) = delete;
  Win32ModelessBoxes& operator=(const Win32ModelessBoxes&) = delete;
  ~Win32ModelessBoxes();

  // Opens the box (style: MB_ICON... flags) and returns at once.
  void Open(const std::string& text, const std::string& caption, UINT style);
  // For closedMessage's lParam: the text of the box that was closed, now gone; "" when it was
  // already taken away.
  std::string Closed(LPARAM box);
  // Takes every open box away, as OK would, and waits (bounded) for their threads.
  void CloseAll();

 private:
  struct Box;
  HWND notify_;
  UINT closedMessage_;
  std::vector<std::shared_ptr<Box>> boxes_;
};

}  // namespace veltrane::widgets
