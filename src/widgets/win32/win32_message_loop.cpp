#include <algorithm>

#include "widgets/form.h"
#include "widgets/win32/win32_application.h"

namespace veltrane::widgets {

void Win32Application::ProcessMessages() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(message.wParam));
      return;
    }
    Deliver(message);
  }
}

bool Win32Application::RunLoop() {
  // The first activation was posted by the main form's show; it runs before an end asked for
  // earlier is seen, and before any timer can tick.
  MSG message;
  while (PeekMessageA(&message, nullptr, kFirstActivation, kFirstActivation, PM_REMOVE)) {
    Deliver(message);
  }
  if (!Terminated()) OpenDeferredBoxes();
  while (!Terminated()) {
    const BOOL got = GetMessageA(&message, nullptr, 0, 0);
    if (got <= 0) break;
    Deliver(message);
  }
  return true;
}

void Win32Application::StopLoop() {
  // Wakes GetMessage, so that the loop sees the end at its next turn.
  PostMessageA(window_, WM_NULL, 0, 0);
}

void Win32Application::ModalStarting(Form& form) {
  std::vector<HWND> disabled;
  for (HWND window = GetWindow(GetDesktopWindow(), GW_CHILD); window != nullptr;
       window = GetWindow(window, GW_HWNDNEXT)) {
    if (window == WindowOf(form) || GetWindow(window, GW_OWNER) != window_) continue;
    if (window == tooltip_ || !IsWindowEnabled(window)) continue;
    EnableWindow(window, FALSE);
    disabled.push_back(window);
  }
  disabledByModal_.emplace_back(&form, std::move(disabled));
}

bool Win32Application::RunModalLoop(Form& form) {
  MSG message;
  while (form.IsModal() && !Terminated()) {
    const BOOL got = GetMessageA(&message, nullptr, 0, 0);
    if (got <= 0) {
      PostQuitMessage(static_cast<int>(message.wParam));
      break;
    }
    Deliver(message);
  }
  return true;
}

void Win32Application::ModalEnded(Form& form) {
  // The others take input again before the dialog hides, so that the focus goes back to them.
  auto entry = std::find_if(disabledByModal_.begin(), disabledByModal_.end(),
                            [&form](const auto& e) { return e.first == &form; });
  if (entry == disabledByModal_.end()) return;
  for (HWND window : entry->second) EnableWindow(window, TRUE);
  disabledByModal_.erase(entry);
  PostMessageA(window_, WM_NULL, 0, 0);
}

}  // namespace veltrane::widgets
