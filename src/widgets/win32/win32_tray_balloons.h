#pragma once

#include "widgets/notice_channel.h"
#include "widgets/win32/win32_api.h"

namespace veltrane::widgets {

class Win32Application;

// Notices as the tray's balloon (Shell_NotifyIcon with NIF_INFO): on the shown tray icon, or,
// while the window is on the screen and no icon is shown, on an icon of their own that is
// there for as long as the notice. A click on the balloon reaches OnClick.
class Win32TrayBalloons final : public NoticeChannel {
 public:
  explicit Win32TrayBalloons(Win32Application& app) : app_(app) {}
  ~Win32TrayBalloons() override;

  void Show(const Notice& notice) override;
  void Close() override;

  // The id of the balloons' own icon, beside those of the tray icon components.
  static constexpr UINT kOwnIcon = 0x7FFF;

 private:
  Win32Application& app_;
  UINT shownOn_ = 0;      // the icon that carries the balloon; 0 while none is shown
  bool ownIcon_ = false;  // the balloons' own icon is in the notification area
};

// The text of a notice in the ANSI code page, cut to a field of size bytes with its zero.
void CopyAnsi(const std::string& utf8, char* field, std::size_t size);

}  // namespace veltrane::widgets
