#include "widgets/win32/win32_application.h"

#include <algorithm>

#include "widgets/form.h"
#include "widgets/timer.h"
#include "widgets/win32/win32_peer.h"
#include "widgets/win32/win32_text.h"
#include "widgets/win32/win32_tray_balloons.h"

namespace veltrane::widgets {

namespace {

// Posted by a second start to the running instance's application window.
constexpr const char* kAnotherStartMessage = "Veltrane: another start";

UINT ToMessageBoxIcon(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::Information:
      return MB_ICONINFORMATION;
    case MessageIcon::Warning:
      return MB_ICONWARNING;
    case MessageIcon::Error:
      return MB_ICONERROR;
    case MessageIcon::None:
      break;
  }
  return 0;
}

void RegisterPeerClass(HINSTANCE instance, const char* name, UINT style, HBRUSH background) {
  WNDCLASSEXA cls{};
  cls.cbSize = sizeof(cls);
  cls.style = style;
  cls.lpfnWndProc = PeerWindowProc;
  cls.hInstance = instance;
  cls.hCursor = LoadCursor(nullptr, IDC_ARROW);
  cls.hbrBackground = background;
  cls.lpszClassName = name;
  RegisterClassExA(&cls);
}

// Declares the process DPI-aware before the first window, then reads the resolution that its
// windows are drawn at.
int DpiAwareScreenDpi() {
  SetProcessDPIAware();
  return ScreenDpi();
}

}  // namespace

Win32Application::Win32Application(const std::string& className)
    : instance_(GetModuleHandleA(nullptr)), gdi_(DpiAwareScreenDpi()) {
  INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_UPDOWN_CLASS | ICC_BAR_CLASSES};
  InitCommonControlsEx(&controls);

  WNDCLASSEXA cls{};
  cls.cbSize = sizeof(cls);
  cls.lpfnWndProc = WindowProc;
  cls.hInstance = instance_;
  cls.hIcon = LoadIcon(instance_, MAKEINTRESOURCE(1));
  cls.lpszClassName = className.c_str();
  RegisterClassExA(&cls);
  RegisterPeerClass(instance_, kPanelClass, 0, nullptr);
  RegisterPeerClass(instance_, kGroupBoxClass, 0, nullptr);
  RegisterPeerClass(instance_, kSpeedButtonClass, 0, nullptr);
  RegisterPeerClass(instance_, kPaintedClass, 0, nullptr);

  // A popup of no size: never seen itself, yet a visible unowned window, so it carries the
  // taskbar entry of the forms it owns.
  window_ = CreateWindowExA(0, className.c_str(), "",
                            WS_POPUP | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX, 0, 0, 0, 0,
                            nullptr, nullptr, instance_, nullptr);
  SetWindowLongPtrA(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  taskbarCreated_ = RegisterWindowMessageA("TaskbarCreated");
  anotherStart_ = RegisterWindowMessageA(kAnotherStartMessage);

  tooltip_ = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr,
                             WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT, CW_USEDEFAULT,
                             CW_USEDEFAULT, CW_USEDEFAULT, window_, nullptr, instance_, nullptr);
  // A width limit turns "\r\n" in a hint into a line break.
  SendMessageA(tooltip_, TTM_SETMAXTIPWIDTH, 0, Scaled(600));

  balloons_ = std::make_unique<Win32TrayBalloons>(*this);
  SetNoticeChannel(balloons_.get());
}

bool Win32Application::WakeRunningInstance(const std::string& className, const std::string& title,
                                           bool wake) {
  const HWND running = FindWindowA(className.c_str(), title.c_str());
  if (running == nullptr) return false;
  // Windows gives the foreground only to a program the user is busy with: this start, made by
  // the user, hands its right on to the running one.
  DWORD process = 0;
  if (GetWindowThreadProcessId(running, &process) != 0) AllowSetForegroundWindow(process);
  return !wake || PostMessageA(running, RegisterWindowMessageA(kAnotherStartMessage), 0, 0) != 0;
}

Win32Application::~Win32Application() {
  SetNoticeChannel(nullptr);
  balloons_.reset();
  if (tooltip_ != nullptr) DestroyWindow(tooltip_);
  if (window_ != nullptr) {
    SetWindowLongPtrA(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
  }
}

HWND Win32Application::WindowOf(const Component& component) {
  const auto* peer = dynamic_cast<const Win32Peer*>(component.GetPeer());
  return peer != nullptr ? peer->Window() : nullptr;
}

std::unique_ptr<Peer> Win32Application::CreatePeer(Component& component) {
  switch (component.Kind()) {
    case ComponentKind::Form:
      return MakeFormPeer(*this, static_cast<Form&>(component));
    case ComponentKind::Panel:
    case ComponentKind::GroupBox:
    case ComponentKind::Bevel:
    case ComponentKind::Label:
    case ComponentKind::Image:
      return MakeStaticPeer(*this, static_cast<Control&>(component));
    case ComponentKind::SpeedButton:
    case ComponentKind::CheckBox:
    case ComponentKind::RadioButton:
      return MakeButtonPeer(*this, static_cast<Control&>(component));
    case ComponentKind::Edit:
    case ComponentKind::SpinEdit:
      return MakeEditPeer(*this, static_cast<Control&>(component));
    case ComponentKind::Timer:
      return MakeTimerPeer(*this, component);
    case ComponentKind::TrayIcon:
      return MakeTrayIconPeer(*this, component);
  }
  return nullptr;
}

UINT_PTR Win32Application::AddTimer(Timer& timer) {
  const UINT_PTR id = nextTimer_++;
  timers_.emplace_back(id, &timer);
  return id;
}

void Win32Application::RemoveTimer(UINT_PTR id) {
  KillTimer(window_, id);
  std::erase_if(timers_, [id](const auto& entry) { return entry.first == id; });
}

UINT Win32Application::AddTrayIcon(Win32Peer& peer) {
  const UINT id = nextTrayIcon_++;
  trayIcons_.emplace_back(id, &peer);
  return id;
}

void Win32Application::RemoveTrayIcon(UINT id) {
  std::erase_if(trayIcons_, [id](const auto& entry) { return entry.first == id; });
}

void Win32Application::TitleChanged() {
  SetWindowTextA(window_, Title().c_str());
}

void Win32Application::ShowHintChanged() {
  SendMessageA(tooltip_, TTM_ACTIVATE, ShowHint() ? TRUE : FALSE, 0);
}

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

namespace {

// A letter typed while no control of the active window has the focus comes as WM_SYSCHAR
// too, with the Alt bit of its key data clear.
bool AltHeld(const MSG& message) {
  return (message.lParam & (LPARAM{1} << 29)) != 0;
}

// A letter without Alt that the dialog manager would take for a control's mnemonic: a
// WM_SYSCHAR while nothing has the focus, or a WM_CHAR to a control that takes no
// characters (a radio button, a check box).
bool PlainLetterForMnemonics(const MSG& message) {
  if (message.message == WM_SYSCHAR) return !AltHeld(message);
  if (message.message != WM_CHAR || message.wParam < ' ') return false;
  const LRESULT code =
      SendMessageA(message.hwnd, WM_GETDLGCODE, message.wParam, reinterpret_cast<LPARAM>(&message));
  return (code & (DLGC_WANTCHARS | DLGC_WANTMESSAGE | DLGC_WANTALLKEYS)) == 0;
}

}  // namespace

bool Win32Application::Accelerator(const MSG& message) {
  if (message.message != WM_SYSCHAR || !AltHeld(message)) return false;
  Form* form = FormOf(message.hwnd);
  if (form == nullptr || !IsWindowEnabled(WindowOf(*form))) return false;
  const char letter = static_cast<char>(message.wParam);
  if (form->AcceleratorTarget(letter) == nullptr) return false;
  Dispatch([form, letter] { form->PressAccelerator(letter); });
  return true;
}

void Win32Application::Deliver(MSG& message) {
  if (Accelerator(message)) return;
  // Only Alt with the letter runs a command: the dialog manager would click the control
  // whose caption has the letter, as in a dialog box.
  if (PlainLetterForMnemonics(message)) {
    DispatchMessageA(&message);
    return;
  }
  // Tab, Shift+Tab and the arrows between radio buttons, as in a dialog.
  if (Form* form = FormOf(message.hwnd)) {
    if (IsDialogMessageA(WindowOf(*form), &message)) return;
  }
  TranslateMessage(&message);
  DispatchMessageA(&message);
}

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

bool Win32Application::HelpFileExists(const std::string& path) const {
  // The path is UTF-8: its folder may have a name outside the ANSI code page.
  const int length =
      MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.c_str(), -1, nullptr, 0);
  if (length <= 0) return false;
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.c_str(), -1, wide.data(), length);
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

void Win32Application::ShowHelpFile(Form&, const std::string& path) {
  if (helpViewer_ && helpViewer_(path)) return;
  ShowMessage("Cannot show the help file " + path + ".", Title(), MessageIcon::Warning);
}

bool Win32Application::FirstTimeInTheTray() {
  const bool first = !beenInTheTray_;
  beenInTheTray_ = true;
  return first;
}

UINT Win32Application::ShownTrayIcon() const {
  for (const auto& [id, peer] : trayIcons_) {
    if (peer->TrayIconShown()) return id;
  }
  return 0;
}

bool Win32Application::NotifyIcon(DWORD action, const NOTIFYICONDATAA& data) {
  if (notifyIconHook_) return notifyIconHook_(action, data);
  NOTIFYICONDATAA copy = data;
  return Shell_NotifyIconA(action, &copy) != FALSE;
}

void Win32Application::Beep() {
  if (beepHook_) {
    beepHook_();
  } else {
    MessageBeep(MB_OK);
  }
}

void Win32Application::ShowMessage(const std::string& text, const std::string& caption,
                                   MessageIcon icon) {
  Form* active = ActiveForm();
  HWND owner = active != nullptr && OnScreen(*active) ? WindowOf(*active) : nullptr;
  // Without an owner on the screen, every window of the program waits for the box.
  const UINT modality = owner != nullptr ? MB_APPLMODAL : MB_TASKMODAL;
  MessageBoxW(owner, WideText(text).c_str(), WideText(caption).c_str(),
              MB_OK | modality | ToMessageBoxIcon(icon));
}

// A timer sleeping longer than a second is waiting for a moment on the wall clock: when the
// clock is set, or the machine is back from a suspend, that moment may have come or moved, so
// the timer ticks at once and its owner looks at the clock again.
void Win32Application::WallClockMoved() {
  std::vector<UINT_PTR> sleeping;
  for (const auto& [id, timer] : timers_)
    if (timer->Enabled() && timer->Interval() > 1000) sleeping.push_back(id);
  // Looked up afresh each time: a tick may remove timers.
  for (const UINT_PTR id : sleeping) {
    for (const auto& [known, timer] : timers_) {
      if (known == id) {
        timer->Tick();
        break;
      }
    }
  }
}

LRESULT CALLBACK Win32Application::WindowProc(HWND window, UINT message, WPARAM wParam,
                                              LPARAM lParam) {
  auto* app = reinterpret_cast<Win32Application*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  if (app == nullptr) return DefWindowProcA(window, message, wParam, lParam);
  return app->Handle(message, wParam, lParam);
}

LRESULT Win32Application::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == anotherStart_ && anotherStart_ != 0) {
    if (OnAnotherStart) Dispatch(OnAnotherStart);
    return 0;
  }
  if (message == taskbarCreated_ && taskbarCreated_ != 0) {
    for (const auto& [id, peer] : trayIcons_) peer->TaskbarCreated();
    return 0;
  }
  switch (message) {
    case WM_TIMER:
      for (const auto& [id, timer] : timers_) {
        if (id == wParam) {
          timer->Tick();
          break;
        }
      }
      return 0;
    case WM_TIMECHANGE:
      WallClockMoved();
      return 0;
    case WM_POWERBROADCAST:
      if (wParam == PBT_APMRESUMEAUTOMATIC || wParam == PBT_APMRESUMESUSPEND) WallClockMoved();
      return TRUE;
    case kTrayMessage:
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
    case WM_QUERYENDSESSION:
      return QueryEndSession() ? TRUE : FALSE;
    case WM_ENDSESSION:
      if (wParam != FALSE) EndSession();
      return 0;
    case WM_CLOSE:
      CloseFromOutside();
      return 0;
    case WM_SYSCOMMAND:
      switch (wParam & 0xFFF0) {
        case SC_MINIMIZE:
          Minimize();
          return 0;
        case SC_RESTORE:
          // The taskbar entry brings the program back without our Restore.
          ShowWindow(window_, SW_RESTORE);
          RestoredFromOutside();
          return 0;
        default:
          break;
      }
      break;
    default:
      break;
  }
  return DefWindowProcA(window_, message, wParam, lParam);
}

}  // namespace veltrane::widgets
