#include "widgets/form.h"
#include "widgets/win32/win32_application.h"
#include "widgets/win32/win32_peer.h"

namespace veltrane::widgets {

void Win32Application::MinimizeWindows() {
  minimizedForms_.clear();
  for (HWND form = GetWindow(GetDesktopWindow(), GW_CHILD); form != nullptr;
       form = GetWindow(form, GW_HWNDNEXT)) {
    if (GetWindow(form, GW_OWNER) == window_ && IsWindowVisible(form) && form != tooltip_) {
      minimizedForms_.push_back(form);
    }
  }
  for (HWND form : minimizedForms_) ShowWindow(form, SW_HIDE);
  if (!IsWindowVisible(window_)) ShowWindow(window_, SW_SHOWNOACTIVATE);
  ShowWindow(window_, SW_MINIMIZE);
}

void Win32Application::HideWindows() {
  ShowWindow(window_, SW_HIDE);
}

bool Win32Application::MayTakeForeground() const {
  HWND foreground = GetForegroundWindow();
  return trayClick_ || foreground == nullptr || foreground == window_ ||
         GetAncestor(foreground, GA_ROOTOWNER) == window_;
}

void Win32Application::ShowCall(HWND window, int command, const char* name) {
  RaiseCall(std::string("ShowWindow ") + name);
  ShowWindow(window, command);
}

void Win32Application::RestoreWindows(Form* active) {
  // Brought back by the program (a countdown) while the user works in another program, the
  // windows come back without taking the keyboard from it.
  const bool activate = MayTakeForeground();
  if (!IsWindowVisible(window_)) ShowCall(window_, SW_SHOWNOACTIVATE, "SW_SHOWNOACTIVATE");
  if (IsIconic(window_)) {
    if (activate) {
      ShowCall(window_, SW_RESTORE, "SW_RESTORE");
    } else {
      ShowCall(window_, SW_SHOWNOACTIVATE, "SW_SHOWNOACTIVATE");
    }
  }
  // Back in their z-order: the list holds them from the top down.
  for (auto form = minimizedForms_.rbegin(); form != minimizedForms_.rend(); ++form) {
    if (activate) {
      ShowCall(*form, SW_SHOW, "SW_SHOW");
    } else {
      ShowCall(*form, SW_SHOWNA, "SW_SHOWNA");
    }
  }
  minimizedForms_.clear();
  if (active != nullptr && OnScreen(*active)) ActivateWindow(*active);
}

void Win32Application::ActivateWindow(Form& form) {
  HWND window = WindowOf(form);
  if (window == nullptr || !IsWindowVisible(window) || !IsWindowEnabled(window)) return;
  if (MayTakeForeground()) {
    BringWindowToTop(window);
    RaiseCall("SetForegroundWindow");
    ::SetForegroundWindow(window);
    return;
  }
  // Another program has the keyboard. Windows 10 and 11 refuse it to a program in the
  // background (SetForegroundWindow only flashes the taskbar button), and where they would
  // not, it would go to this window in the middle of the user's typing. The window is put
  // above every other instead, into the usual stacking again at once, without activation; its
  // taskbar button flashes until the user comes to it.
  constexpr UINT kNoActivation = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW;
  // Through the application window, which owns the forms: they go with it, above it.
  RaiseCall("SetWindowPos HWND_TOPMOST");
  SetWindowPos(window_, HWND_TOPMOST, 0, 0, 0, 0, kNoActivation);
  RaiseCall("SetWindowPos HWND_NOTOPMOST");
  SetWindowPos(window_, HWND_NOTOPMOST, 0, 0, 0, 0, kNoActivation);
  FLASHWINFO flash{sizeof(FLASHWINFO), window_, FLASHW_TRAY | FLASHW_TIMERNOFG, 0, 0};
  RaiseCall("FlashWindowEx");
  FlashWindowEx(&flash);
}

void Win32Application::UpdateWindow(Form& form) {
  if (HWND window = WindowOf(form)) ::UpdateWindow(window);
}

Form* Win32Application::FormOf(HWND window) const {
  if (window == nullptr) return nullptr;
  HWND root = GetAncestor(window, GA_ROOT);
  Win32Peer* peer = Win32Peer::FromWindow(root);
  return peer != nullptr ? peer->AsForm() : nullptr;
}

}  // namespace veltrane::widgets
