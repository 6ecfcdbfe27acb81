#include "widgets/win32/win32_application.h"

#include <utility>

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

// The same pictures as the message box's icons.
LPCWSTR ToSystemIcon(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::Information:
      return reinterpret_cast<LPCWSTR>(IDI_INFORMATION);
    case MessageIcon::Warning:
      return reinterpret_cast<LPCWSTR>(IDI_WARNING);
    case MessageIcon::Error:
      return reinterpret_cast<LPCWSTR>(IDI_ERROR);
    case MessageIcon::None:
      break;
  }
  return nullptr;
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
  modelessBoxes_ = std::make_unique<Win32ModelessBoxes>(
      [this](const std::string& text) { ModelessMessageClosed(text); });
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
  modelessBoxes_.reset();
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

void Win32Application::TitleChanged() {
  SetWindowTextA(window_, Title().c_str());
}

void Win32Application::ShowHintChanged() {
  SendMessageA(tooltip_, TTM_ACTIVATE, ShowHint() ? TRUE : FALSE, 0);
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
  const std::string why = helpViewer_ ? helpViewer_(path) : "there is no viewer for it";
  if (why.empty()) return;
  ShowMessage("Cannot show the help file " + path + ": " + why + ".", Title(),
              MessageIcon::Warning);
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

void Win32Application::OpenModelessMessage(const std::string& text, const std::string& caption,
                                           MessageIcon icon) {
  if (!firstActivationDone_) {
    deferredBoxes_.push_back({text, caption, icon});
    return;
  }
  modelessBoxes_->Open(text, caption, ToSystemIcon(icon));
}

void Win32Application::OpenDeferredBoxes() {
  firstActivationDone_ = true;
  for (const DeferredBox& box : std::exchange(deferredBoxes_, {}))
    modelessBoxes_->Open(box.text, box.caption, ToSystemIcon(box.icon));
}

void Win32Application::CloseModelessMessages() {
  deferredBoxes_.clear();
  modelessBoxes_->CloseAll();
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
      if (wParam == kForegroundWatchTimer) {
        ForegroundWatchTick();
        return 0;
      }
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
      return TrayMessage(wParam, lParam);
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
