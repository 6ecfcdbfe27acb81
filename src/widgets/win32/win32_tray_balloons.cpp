#include "widgets/win32/win32_tray_balloons.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "widgets/win32/win32_application.h"
#include "widgets/win32/win32_text.h"

namespace veltrane::widgets {

void CopyAnsi(const std::string& utf8, char* field, std::size_t size) {
  std::memset(field, 0, size);
  if (size == 0) return;
  const std::wstring wide = WideText(utf8);
  if (wide.empty()) return;
  WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), field,
                      static_cast<int>(size - 1), nullptr, nullptr);
}

Win32TrayBalloons::~Win32TrayBalloons() {
  if (ownIcon_) {
    NOTIFYICONDATAA data{};
    data.cbSize = sizeof(data);
    data.hWnd = app_.Handle();
    data.uID = kOwnIcon;
    app_.NotifyIcon(NIM_DELETE, data);
  }
}

void Win32TrayBalloons::Show(const Notice& notice) {
  NOTIFYICONDATAA data{};
  data.cbSize = sizeof(data);
  data.hWnd = app_.Handle();
  UINT icon = app_.ShownTrayIcon();
  if (icon == 0 && !ownIcon_) {
    // The window may be covered or hidden: the balloon needs an icon to come from.
    data.uID = kOwnIcon;
    data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    data.uCallbackMessage = Win32Application::kTrayMessage;
    data.hIcon = LoadIconA(app_.Instance(), MAKEINTRESOURCEA(1));
    if (data.hIcon == nullptr) data.hIcon = LoadIconA(nullptr, IDI_APPLICATION);
    CopyAnsi(app_.Title(), data.szTip, sizeof(data.szTip));
    ownIcon_ = app_.NotifyIcon(NIM_ADD, data);
    if (!ownIcon_) return;
  }
  if (icon == 0) icon = kOwnIcon;
  data = NOTIFYICONDATAA{};
  data.cbSize = sizeof(data);
  data.hWnd = app_.Handle();
  data.uID = icon;
  data.uFlags = NIF_INFO;
  data.dwInfoFlags = notice.urgent ? NIIF_WARNING : NIIF_INFO;
  CopyAnsi(notice.title, data.szInfoTitle, sizeof(data.szInfoTitle));
  CopyAnsi(notice.text, data.szInfo, sizeof(data.szInfo));
  if (app_.NotifyIcon(NIM_MODIFY, data)) shownOn_ = icon;
}

void Win32TrayBalloons::Close() {
  NOTIFYICONDATAA data{};
  data.cbSize = sizeof(data);
  data.hWnd = app_.Handle();
  if (ownIcon_) {
    data.uID = kOwnIcon;
    app_.NotifyIcon(NIM_DELETE, data);
    ownIcon_ = false;
  } else if (shownOn_ != 0) {
    // An empty text takes the balloon away and leaves the icon.
    data.uID = shownOn_;
    data.uFlags = NIF_INFO;
    app_.NotifyIcon(NIM_MODIFY, data);
  }
  shownOn_ = 0;
}

}  // namespace veltrane::widgets
