/*
 * Shows a notice by modifying a tray icon that the application holds for it, and lets the icon go
 * on closing.
 */
#include "widgets/win32/win32_tray_balloons.h"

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
  // Writes at most size - 1 bytes, so the last keeps the zero from memset: 63 of a 64-byte field.
  WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), field,
                      static_cast<int>(size - 1), nullptr, nullptr);
}

void Win32TrayBalloons::Show(const Notice& notice) {
  const UINT icon = app_.HoldTrayIconForNotice();
  // No tray icon, or its peer declined to hold it: the notice is dropped.
  if (icon == 0) return;
  NOTIFYICONDATAA data{};
  data.cbSize = sizeof(data);
  data.hWnd = app_.Handle();
  data.uID = icon;
  // Only the balloon fields count, so the icon's image and tip stay.
  data.uFlags = NIF_INFO;
  data.dwInfoFlags = notice.urgent ? NIIF_WARNING : NIIF_INFO;
  CopyAnsi(notice.title, data.szInfoTitle, sizeof(data.szInfoTitle));
  CopyAnsi(notice.text, data.szInfo, sizeof(data.szInfo));
  app_.NotifyIcon(NIM_MODIFY, data);
}

void Win32TrayBalloons::Close() {
  app_.ReleaseTrayIconFromNotice();
}

}  // namespace veltrane::widgets
