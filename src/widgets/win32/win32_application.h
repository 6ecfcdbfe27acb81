#pragma once

// The native Win32 backend, with no toolkit. The application owns a hidden top-level window of
// the class it is given ("TApplication") titled with the application's title: it owns every
// form, carries the taskbar entry, receives the timers, the tray icon's messages and the end of
// the session, and it is the instance marker that a second instance finds with FindWindowA.
// Forms are top-level windows of a class of their own named after them ("TMainWindow"),
// owned by it; controls are native BUTTON, EDIT and up-down controls, or small classes of our
// own where the native one does not behave as the layer's control (flat buttons, containers,
// labels, bevels, images).
//
// The program is DPI-aware for the whole system: the layout's places and font sizes, given
// in pixels at 96 dpi, are scaled to the screen's resolution when the windows are made, so
// that text is drawn sharp at its size rather than blown up by Windows. On a second screen of
// another resolution Windows scales the window as a whole.
//
// End of the run from outside: WM_QUERYENDSESSION asks the main form's OnCloseQuery (so a
// log-off saves the settings first) and WM_ENDSESSION ends the run; WM_CLOSE sent to the
// application window closes the main form as its close box does.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "widgets/application.h"
#include "widgets/win32/win32_api.h"
#include "widgets/win32/win32_gdi.h"
#include "widgets/win32/win32_modeless_boxes.h"

namespace veltrane::widgets {

class Timer;
class Win32Peer;

class Win32Application final : public Application {
 public:
  // Registers the window classes and makes the application window of the class given.
  explicit Win32Application(const std::string& className);
  ~Win32Application() override;

  // Shows a help file that exists (the guide in the user's browser, for instance); returns ""
  // when it is shown, else why not, told to the user.
  void SetHelpViewer(std::function<std::string(const std::string& path)> viewer) {
    helpViewer_ = std::move(viewer);
  }
  // Replaces the system beep (tests count beeps with it).
  void SetBeepHook(std::function<void()> hook) { beepHook_ = std::move(hook); }
  // Replaces Shell_NotifyIconA for the tray icons: tests see each call with it, since Wine's
  // notification area cannot be restarted under a test.
  using NotifyIconHook = std::function<bool(DWORD action, const NOTIFYICONDATAA& data)>;
  void SetNotifyIconHook(NotifyIconHook hook) { notifyIconHook_ = std::move(hook); }
  bool NotifyIcon(DWORD action, const NOTIFYICONDATAA& data);
  // Sees each call that brings a window back or up (ShowWindow, SetWindowPos,
  // SetForegroundWindow, FlashWindowEx), named with its main argument, before it is made:
  // tests hold the order with it.
  void SetRaiseCallHook(std::function<void(const std::string& call)> hook) {
    raiseCallHook_ = std::move(hook);
  }

  void UpdateWindow(Form& form) override;
  void Beep() override;
  void ShowMessage(const std::string& text, const std::string& caption, MessageIcon icon) override;
  std::unique_ptr<Peer> CreatePeer(Component& component) override;

  // Another start of the program asked this one to come forward (see WakeRunningInstance).
  std::function<void()> OnAnotherStart;
  // For a start that finds another instance running, found by its application window's class
  // and title: lets it take the foreground (while this start, just made by the user, still has
  // the right to hand on), and, with wake, asks it to come forward. False when no such window
  // is found. Called before this start makes its own application window, and with wake once
  // its windows are gone again, so that the running one's window comes forward last.
  static bool WakeRunningInstance(const std::string& className, const std::string& title,
                                  bool wake);

  // The application window.
  HWND Handle() const { return window_; }
  // The real window of a form or control (null for timers and tray icons).
  static HWND WindowOf(const Component& component);
  // Runs the messages that are waiting, then returns (for tests).
  void ProcessMessages();

  // For the peers.
  GdiCache& Gdi() { return gdi_; }
  // A length of the layout (pixels at 96 dpi) at the screen's resolution.
  int Scaled(int layoutPixels) const { return gdi_.Scaled(layoutPixels); }
  HWND Tooltip() const { return tooltip_; }
  HINSTANCE Instance() const { return instance_; }
  // A new timer id for SetTimer on the application window; the timer ticks through Tick.
  UINT_PTR AddTimer(Timer& timer);
  void RemoveTimer(UINT_PTR id);
  // A new tray icon id: its clicks reach the peer's Command, and it hears of an Explorer
  // restart (TaskbarCreated) to show the icon again.
  UINT AddTrayIcon(Win32Peer& peer);
  void RemoveTrayIcon(UINT id);
  // The icon that a notice's balloon comes from: the first tray icon, put into the
  // notification area for the notice if it is not there. Its id, or 0 when there is none.
  UINT HoldTrayIconForNotice();
  // The notice has gone: the icon leaves the notification area unless its component is active.
  void ReleaseTrayIconFromNotice();
  // True the first time in a run that it is asked: a tray icon goes into the notification area.
  bool FirstTimeInTheTray();

  // Window classes of this backend.
  static constexpr const char* kPanelClass = "TVeltranePanel";
  static constexpr const char* kGroupBoxClass = "TVeltraneGroupBox";
  static constexpr const char* kSpeedButtonClass = "TVeltraneSpeedButton";
  static constexpr const char* kPaintedClass = "TVeltranePainted";
  // Messages of our own.
  static constexpr UINT kFirstActivation = WM_APP + 1;
  static constexpr UINT kTrayMessage = WM_APP + 2;

 protected:
  void TitleChanged() override;
  void ShowHintChanged() override;
  void MinimizeWindows() override;
  void HideWindows() override;
  void RestoreWindows(Form* active) override;
  void ActivateWindow(Form& form) override;
  bool RunLoop() override;
  void StopLoop() override;
  void ModalStarting(Form& form) override;
  bool RunModalLoop(Form& form) override;
  void ModalEnded(Form& form) override;
  bool HelpFileExists(const std::string& path) const override;
  void ShowHelpFile(Form& owner, const std::string& path) override;
  void OpenModelessMessage(const std::string& text, const std::string& caption,
                           MessageIcon icon) override;
  void CloseModelessMessages() override;

 private:
  // Once the main form's first activation has run: the boxes asked for until then come up.
  void OpenDeferredBoxes();
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
  // A tray icon's message: a click on it or on its balloon.
  LRESULT TrayMessage(WPARAM wParam, LPARAM lParam);
  // Whether the foreground window is one of this program's.
  bool OwnsForeground() const;
  // For a while after an icon was added while foreground was in front: the foreground that
  // the shell takes for the icon's window goes back to it.
  void WatchForegroundAfterIconAdded(HWND foreground);
  void ForegroundWatchTick();
  // Ticks the timers that sleep longer than a second: the clock was set or the machine resumed.
  void WallClockMoved();
  // One message through the keyboard handling of forms (accelerators, Tab), else dispatched.
  void Deliver(MSG& message);
  bool Accelerator(const MSG& message);
  bool HelpKey(const MSG& message);
  // The form of a window, or of the window it sits in.
  Form* FormOf(HWND window) const;
  // Whether showing a window may take the keyboard: the user clicked the tray icon, or the
  // foreground is this program's or nobody's.
  bool MayTakeForeground() const;
  void ShowCall(HWND window, int command, const char* name);
  void RaiseCall(const std::string& call) {
    if (raiseCallHook_) raiseCallHook_(call);
  }

  HINSTANCE instance_;
  HWND window_ = nullptr;
  HWND tooltip_ = nullptr;
  UINT taskbarCreated_ = 0;
  UINT anotherStart_ = 0;
  GdiCache gdi_;
  std::function<std::string(const std::string&)> helpViewer_;
  std::function<void()> beepHook_;
  NotifyIconHook notifyIconHook_;
  std::function<void(const std::string&)> raiseCallHook_;
  // Set while the tray icon's click is handled.
  bool trayClick_ = false;
  // The foreground window when the last icon was added, and until when it is watched.
  static constexpr UINT_PTR kForegroundWatchTimer = 0x7F01;
  static constexpr ULONGLONG kForegroundWatchMilliseconds = 3000;
  HWND iconForeground_ = nullptr;
  ULONGLONG iconForegroundUntil_ = 0;
  std::vector<std::pair<UINT_PTR, Timer*>> timers_;
  UINT_PTR nextTimer_ = 1;
  std::vector<std::pair<UINT, Win32Peer*>> trayIcons_;
  std::unique_ptr<NoticeChannel> balloons_;
  std::unique_ptr<Win32ModelessBoxes> modelessBoxes_;
  // Boxes asked for before the main form's first activation, opened right after it: shown
  // earlier, a box takes the activation before the form has put the focus on a control.
  struct DeferredBox {
    std::string text;
    std::string caption;
    MessageIcon icon;
  };
  std::vector<DeferredBox> deferredBoxes_;
  bool firstActivationDone_ = false;
  bool beenInTheTray_ = false;
  UINT nextTrayIcon_ = 1;
  // Forms hidden by Minimize, shown again by Restore.
  std::vector<HWND> minimizedForms_;
  // Windows disabled by each modal form, enabled again when it ends.
  std::vector<std::pair<Form*, std::vector<HWND>>> disabledByModal_;
};

}  // namespace veltrane::widgets
