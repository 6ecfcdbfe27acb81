#include <algorithm>
#include <cstring>

#include "widgets/timer.h"
#include "widgets/tray_icon.h"
#include "widgets/win32/win32_application.h"
#include "widgets/win32/win32_peer.h"
#include "widgets/win32/win32_tray_balloons.h"

namespace veltrane::widgets {

namespace {

// SetTimer on the application window; setting it again under the same id starts the
// interval afresh.
class TimerPeer final : public Win32Peer {
 public:
  TimerPeer(Win32Application& app, Timer& timer)
      : app_(app), timer_(timer), id_(app.AddTimer(timer)) {
    Changed(Property::Enabled);
  }
  ~TimerPeer() override { app_.RemoveTimer(id_); }

  void Changed(Property) override {
    if (timer_.Enabled() && timer_.Interval() > 0) {
      SetTimer(app_.Handle(), id_, timer_.Interval(), nullptr);
    } else {
      KillTimer(app_.Handle(), id_);
    }
  }

 private:
  Win32Application& app_;
  Timer& timer_;
  UINT_PTR id_;
};

constexpr const char* kWhereTheIconIs =
    "Its icon is in the notification area. If you do not see it, click the arrow (^) beside "
    "the clock; a click on the icon brings the window back.";

// Shell_NotifyIcon with the application window as the owner of its messages. The icon is
// added again when Explorer restarts (TaskbarCreated), or it would be lost. It is in the
// notification area while the component is active or a notice's balloon comes from it: the
// program has one icon, and a click on it brings the window whichever put it there.
class TrayIconPeer final : public Win32Peer {
 public:
  TrayIconPeer(Win32Application& app, TrayIcon& icon)
      : app_(app), icon_(icon), id_(app.AddTrayIcon(*this)) {}

  ~TrayIconPeer() override {
    if (shown_) Notify(NIM_DELETE);
    app_.RemoveTrayIcon(id_);
    if (handle_ != nullptr) DestroyIcon(handle_);
  }

  void Changed(Property what) override {
    switch (what) {
      case Property::Active:
        if (icon_.Active()) {
          if (!shown_) shown_ = Notify(NIM_ADD);
          // A notice's balloon on the icon already says what matters; the hint waits for a
          // later time in the tray rather than take its place.
          if (shown_ && !heldForNotice_ && app_.FirstTimeInTheTray()) TellWhereTheIconIs();
        } else if (shown_ && !heldForNotice_) {
          Notify(NIM_DELETE);
          shown_ = false;
        }
        break;
      case Property::Icon:
        if (shown_) Notify(NIM_MODIFY);
        break;
      case Property::Hint:
        // Once a second during a countdown: the tip alone, the icon stays as it is.
        if (shown_) NotifyTip();
        break;
      default:
        break;
    }
  }

  void Command(WORD) override {
    app_.Dispatch([this] { icon_.userClick(); });
  }

  void TaskbarCreated() override {
    if (icon_.Active() || heldForNotice_) shown_ = Notify(NIM_ADD);
  }

  bool HoldForNotice() override {
    heldForNotice_ = true;
    if (!shown_) shown_ = Notify(NIM_ADD);
    return shown_;
  }

  void ReleaseFromNotice() override {
    if (!heldForNotice_) return;
    heldForNotice_ = false;
    if (shown_ && !icon_.Active()) {
      Notify(NIM_DELETE);
      shown_ = false;
    } else if (shown_) {
      // An empty text takes the balloon away and leaves the icon.
      NOTIFYICONDATAA data = Data();
      data.uFlags = NIF_INFO;
      app_.NotifyIcon(NIM_MODIFY, data);
    }
  }

 private:
  // Windows 11 puts a new icon out of sight under the arrow by the clock: said once, a hidden
  // window does not look gone.
  void TellWhereTheIconIs() {
    NOTIFYICONDATAA data = Data();
    data.uFlags = NIF_INFO;
    data.dwInfoFlags = NIIF_INFO;
    CopyAnsi(app_.Title() + " is still running", data.szInfoTitle, sizeof(data.szInfoTitle));
    CopyAnsi(kWhereTheIconIs, data.szInfo, sizeof(data.szInfo));
    app_.NotifyIcon(NIM_MODIFY, data);
  }

  NOTIFYICONDATAA Data() const {
    NOTIFYICONDATAA data{};
    data.cbSize = sizeof(data);
    data.hWnd = app_.Handle();
    data.uID = id_;
    return data;
  }

  bool Notify(DWORD action) {
    NOTIFYICONDATAA data = Data();
    if (action != NIM_DELETE) {
      if (handle_ != nullptr) DestroyIcon(handle_);
      handle_ = MakeIcon(icon_.GetIcon());
      data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
      data.uCallbackMessage = Win32Application::kTrayMessage;
      data.hIcon = handle_;
      CopyTip(data);
    }
    return app_.NotifyIcon(action, data);
  }

  void NotifyTip() {
    NOTIFYICONDATAA data = Data();
    data.uFlags = NIF_TIP;
    CopyTip(data);
    app_.NotifyIcon(NIM_MODIFY, data);
  }

  void CopyTip(NOTIFYICONDATAA& data) const {
    const std::string& hint = icon_.Hint();
    std::memcpy(data.szTip, hint.data(), std::min(hint.size(), sizeof(data.szTip) - 1));
  }

  Win32Application& app_;
  TrayIcon& icon_;
  UINT id_;
  HICON handle_ = nullptr;
  bool shown_ = false;          // in the notification area
  bool heldForNotice_ = false;  // a notice's balloon comes from it
};

}  // namespace

std::unique_ptr<Peer> MakeTimerPeer(Win32Application& app, Component& timer) {
  return std::make_unique<TimerPeer>(app, static_cast<Timer&>(timer));
}

std::unique_ptr<Peer> MakeTrayIconPeer(Win32Application& app, Component& trayIcon) {
  return std::make_unique<TrayIconPeer>(app, static_cast<TrayIcon&>(trayIcon));
}

}  // namespace veltrane::widgets
