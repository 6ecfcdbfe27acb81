#pragma once

#include "widgets/notice_channel.h"
#include "widgets/win32/win32_api.h"

namespace veltrane::widgets {

class Win32Application;

// Notices as the tray's balloon (Shell_NotifyIcon with NIF_INFO), from the program's one tray
// icon: the one shown while the window sits in the tray, put into the notification area for
// as long as the notice while the window is on the screen (covered, perhaps). A click on the
// balloon reaches OnClick; a click on the icon is the icon's.
class Win32TrayBalloons final : public NoticeChannel {
 public:
  explicit Win32TrayBalloons(Win32Application& app) : app_(app) {}

  void Show(const Notice& notice) override;
  void Close() override;

 private:
  Win32Application& app_;
};

// The text of a notice in the ANSI code page, cut to a field of size bytes with its zero.
void CopyAnsi(const std::string& utf8, char* field, std::size_t size);

}  // namespace veltrane::widgets
