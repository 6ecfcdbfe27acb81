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
  if (notifyIconHook_) return notifyIconHook_(action, data);
  NOTIFYICONDATAA copy = data;
  return Shell_NotifyIconA(action, &copy) != FALSE;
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
