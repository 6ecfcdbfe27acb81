#include "widgets/win32/win32_application.h"
#include "widgets/win32/win32_peer.h"
#include "widgets/win32/win32_tray_balloons.h"

namespace veltrane::widgets {

UINT Win32Application::AddTrayIcon(Win32Peer& peer) {
  const UINT id = nextTrayIcon_++;
  trayIcons_.emplace_back(id, &peer);
  return id;
}

void Win32Application::RemoveTrayIcon(UINT id) {
  std::erase_if(trayIcons_, [id](const auto& entry) { return entry.first == id; });
}

bool Win32Application::FirstTimeInTheTray() {
  const bool first = !beenInTheTray_;
  beenInTheTray_ = true;
  return first;
}

UINT Win32Application::HoldTrayIconForNotice() {
  if (trayIcons_.empty()) return 0;
  const auto& [id, peer] = trayIcons_.front();
  return peer->HoldForNotice() ? id : 0;
}

void Win32Application::ReleaseTrayIconFromNotice() {
  for (const auto& entry : trayIcons_) entry.second->ReleaseFromNotice();
}

bool Win32Application::NotifyIcon(DWORD action, const NOTIFYICONDATAA& data) {
  const bool hadForeground = action == NIM_ADD && OwnsForeground();
  HWND foreground = GetForegroundWindow();
  bool done = false;
  if (notifyIconHook_) {
    done = notifyIconHook_(action, data);
  } else {
    NOTIFYICONDATAA copy = data;
    done = Shell_NotifyIconA(action, &copy) != FALSE;
  }
  if (done && hadForeground) WatchForegroundAfterIconAdded(foreground);
  return done;
}

bool Win32Application::OwnsForeground() const {
  DWORD process = 0;
  if (HWND foreground = GetForegroundWindow()) GetWindowThreadProcessId(foreground, &process);
  return process == GetCurrentProcessId();
}

// Wine's explorer activates the window it makes for a new icon a moment after the icon is
// added (once the tray host has docked it), and the keys the user types next go to the
// notification area, not to the window in front of them (Abort, during a countdown). The
// foreground taken by the shell's own process in that moment is taken back.
void Win32Application::WatchForegroundAfterIconAdded(HWND foreground) {
  iconForeground_ = foreground;
  iconForegroundUntil_ = GetTickCount64() + kForegroundWatchMilliseconds;
  SetTimer(window_, kForegroundWatchTimer, 50, nullptr);
}

void Win32Application::ForegroundWatchTick() {
  HWND now = GetForegroundWindow();
  DWORD nowProcess = 0;
  DWORD shellProcess = 0;
  if (now != nullptr) GetWindowThreadProcessId(now, &nowProcess);
  if (HWND shell = FindWindowA("Shell_TrayWnd", nullptr)) {
    GetWindowThreadProcessId(shell, &shellProcess);
  }
  const bool takenByShell = nowProcess != 0 && nowProcess == shellProcess;
  const bool over = GetTickCount64() >= iconForegroundUntil_;
  if (takenByShell && IsWindow(iconForeground_) && IsWindowVisible(iconForeground_)) {
    RaiseCall("SetForegroundWindow");
    ::SetForegroundWindow(iconForeground_);
  }
  // Anything else that took the foreground (the user's click elsewhere) keeps it.
  if (over || (now != nullptr && !takenByShell && !OwnsForeground())) {
    KillTimer(window_, kForegroundWatchTimer);
    iconForeground_ = nullptr;
  }
}

LRESULT Win32Application::TrayMessage(WPARAM wParam, LPARAM lParam) {
  if (lParam == NIN_BALLOONUSERCLICK) {
    if (balloons_->OnClick) balloons_->OnClick();
    return 0;
  }
  // A click with either button; the second click of a double click comes as a
  // WM_LBUTTONDBLCLK, not counted.
  if (lParam != WM_LBUTTONUP && lParam != WM_RBUTTONUP) return 0;
  for (const auto& [id, peer] : trayIcons_) {
    if (id == wParam) {
      // The user's click: the shell lets the icon's owner take the foreground.
      trayClick_ = true;
      peer->Command(0);
      trayClick_ = false;
      break;
    }
  }
  return 0;
}

}  // namespace veltrane::widgets
