#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "widgets/win32/win32_api.h"

namespace veltrane::widgets {

// Message boxes that wait for nobody: small dialog windows of the program's own thread, with
// the text, an icon and OK. MessageBoxW would run a loop of its own until OK; these go through
// the program's loop like every window, so that loop and its timers go on while they are open.
// They have no owner: a box stays on the taskbar when the main window is in the tray, and a
// modal dialog of the program does not take it out of reach.
class Win32ModelessBoxes {
 public:
  // closed hears the text of a box the user closed (OK, Enter, Esc or the caption's close).
  explicit Win32ModelessBoxes(std::function<void(const std::string&)> closed);
  Win32ModelessBoxes(const Win32ModelessBoxes&) = delete;
  Win32ModelessBoxes& operator=(const Win32ModelessBoxes&) = delete;
  ~Win32ModelessBoxes();

  // Shows the box (icon: an IDI_ system icon, or null) in front, and returns at once.
  void Open(const std::string& text, const std::string& caption, LPCWSTR icon);
  // The loop hands each message here first: a box's keys (Enter, Esc, Tab) work as in a
  // dialog. True when a box took it.
  bool DialogMessage(MSG& message);
  // Takes every open box away, without telling closed (the end of the run).
  void CloseAll();

 private:
  struct Box;
  static INT_PTR CALLBACK BoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void Close(Box* box);

  std::function<void(const std::string&)> closed_;
  std::vector<std::unique_ptr<Box>> boxes_;
};

}  // namespace veltrane::widgets
