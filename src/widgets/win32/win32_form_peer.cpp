#include "widgets/form.h"
#include "widgets/win32/win32_application.h"
#include "widgets/win32/win32_peer.h"

namespace veltrane::widgets {

namespace {

// Both frames are fixed, with the system menu and the close box only.
DWORD FrameStyle(BorderStyle border) {
  (void)border;
  return WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
}

DWORD FrameExStyle(BorderStyle border) {
  return WS_EX_CONTROLPARENT | (border == BorderStyle::Dialog ? WS_EX_DLGMODALFRAME : 0);
}

// A window class per form, named after it as the program names its forms ("TMainWindow").
std::string ClassNameOf(Win32Application& app, const Form& form) {
  const std::string name = "T" + form.Name();
  WNDCLASSEXA existing{};
  existing.cbSize = sizeof(existing);
  if (!GetClassInfoExA(app.Instance(), name.c_str(), &existing)) {
    WNDCLASSEXA cls{};
    cls.cbSize = sizeof(cls);
    cls.lpfnWndProc = PeerWindowProc;
    cls.hInstance = app.Instance();
    cls.hCursor = LoadCursor(nullptr, IDC_ARROW);
    cls.lpszClassName = name.c_str();
    RegisterClassExA(&cls);
  }
  return name;
}

class FormPeer final : public Win32ControlPeer {
 public:
  FormPeer(Win32Application& app, Form& form) : Win32ControlPeer(app, form), form_(form) {
    const std::string className = ClassNameOf(app, form);
    HWND window = CreateWindowExA(FrameExStyle(form.GetBorderStyle()), className.c_str(), "",
                                  FrameStyle(form.GetBorderStyle()), 0, 0, 0, 0, app.Handle(),
                                  nullptr, app.Instance(), nullptr);
    Init(window);
  }

  ~FormPeer() override {
    if (icon_ != nullptr) DestroyIcon(icon_);
  }

  Form* AsForm() override { return &form_; }

  bool Message(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override {
    switch (message) {
      case WM_CLOSE:
        if (form_.Visible()) app_.Dispatch([this] { form_.Close(); });
        result = 0;
        return true;
      case WM_ERASEBKGND: {
        RECT area;
        GetClientRect(window_, &area);
        FillRect(reinterpret_cast<HDC>(wParam), &area, app_.Gdi().Brush(form_.GetColor()));
        result = 1;
        return true;
      }
      case WM_ACTIVATE:
        if (LOWORD(wParam) == WA_INACTIVE) {
          HWND focus = GetFocus();
          if (focus != nullptr && IsChild(window_, focus)) focus_ = focus;
        } else {
          app_.FormActivated(form_);
          if (focus_ != nullptr && IsWindow(focus_) && IsChild(window_, focus_)) {
            SetFocus(focus_);
          }
        }
        return false;
      case WM_SETFOCUS: {
        // Activated, the form itself gets the focus from Windows (DefWindowProc); under Wine's
        // X11 driver that happens again when the window manager focuses the window, after the
        // show has given the focus to a control. As a dialog does, the form passes it on: to
        // the control that just had it, the one that had it when the form was left, or the
        // first Tab stop, so that keys reach a control.
        if (!IsWindowVisible(window_)) return false;
        const auto usable = [this](HWND w) {
          return w != nullptr && IsWindow(w) && IsChild(window_, w) && IsWindowVisible(w) &&
                 IsWindowEnabled(w);
        };
        HWND target = reinterpret_cast<HWND>(wParam);
        if (!usable(target)) target = focus_;
        if (!usable(target)) target = GetNextDlgTabItem(window_, nullptr, FALSE);
        if (usable(target)) SetFocus(target);
        result = 0;
        return true;
      }
      case WM_COMMAND: {
        // Enter and Esc that no control took: the dialog manager sends IDOK and IDCANCEL.
        const WORD id = LOWORD(wParam);
        if (lParam != 0 || (id != IDOK && id != IDCANCEL)) return false;
        const DialogKey key = id == IDOK ? DialogKey::Enter : DialogKey::Escape;
        if (form_.DialogKeyTarget(key) != nullptr) {
          app_.Dispatch([this, key] { form_.PressDialogKey(key); });
        }
        result = 0;
        return true;
      }
      case Win32Application::kFirstActivation:
        if (!form_.Activated()) app_.Dispatch([this] { form_.FirstActivation(); });
        result = 0;
        return true;
      case WM_QUERYENDSESSION:
        // The application window answers for the program.
        result = TRUE;
        return true;
      default:
        (void)lParam;
        return false;
    }
  }

 private:
  void Apply(Property what) override {
    if (window_ == nullptr) return;
    switch (what) {
      case Property::Place:
        Resize();
        break;
      case Property::Visible:
        if (form_.Visible()) {
          Show();
        } else {
          ShowWindow(window_, SW_HIDE);
          app_.FormHidden(form_);
        }
        break;
      case Property::Font:
      case Property::Hint:
      case Property::TabStop:
      case Property::TabOrder:
        break;
      default:
        Win32ControlPeer::Apply(what);
        break;
    }
  }

  void ApplyOwn(Property what) override {
    switch (what) {
      case Property::Caption:
        SetWindowTextA(window_, form_.Caption().c_str());
        break;
      case Property::BorderStyle:
        SetWindowLongPtrA(window_, GWL_STYLE,
                          static_cast<LONG_PTR>(FrameStyle(form_.GetBorderStyle())) |
                              (IsWindowVisible(window_) ? WS_VISIBLE : 0));
        SetWindowLongPtrA(window_, GWL_EXSTYLE, FrameExStyle(form_.GetBorderStyle()));
        Resize();
        break;
      case Property::Icon: {
        HICON icon = MakeIcon(form_.GetIcon());
        SendMessageA(window_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
        SendMessageA(window_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
        if (icon_ != nullptr) DestroyIcon(icon_);
        icon_ = icon;
        break;
      }
      case Property::ActiveControl:
        if (form_.ActiveControl() != nullptr && IsWindowVisible(window_)) {
          if (HWND focus = Win32Application::WindowOf(*form_.ActiveControl())) SetFocus(focus);
        }
        break;
      default:
        break;
    }
  }

  // The place's size is the client size; the frame comes around it.
  void Resize() {
    RECT frame{0, 0, app_.Scaled(form_.ClientWidth()), app_.Scaled(form_.ClientHeight())};
    AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrA(window_, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongPtrA(window_, GWL_EXSTYLE)));
    SetWindowPos(window_, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  }

  // Every show centres the window on the work area, so a dialog that the user moved comes
  // back centred.
  void Centre() {
    RECT frame;
    GetWindowRect(window_, &frame);
    RECT area{};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    SetWindowPos(window_, nullptr, area.left + (area.right - area.left - width) / 2,
                 area.top + (area.bottom - area.top - height) / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }

  void Show() {
    if (!shownBefore_) {
      shownBefore_ = true;
      ApplyTabOrder(form_);
    }
    // The application window carries the taskbar entry from the first show on.
    if (!IsWindowVisible(app_.Handle()) && !app_.TaskbarEntryHidden()) {
      ShowWindow(app_.Handle(), SW_SHOWNOACTIVATE);
    }
    Centre();
    ShowWindow(window_, app_.IsMinimized() ? SW_HIDE : SW_SHOW);
    ::SetForegroundWindow(window_);
    if (form_.ActiveControl() != nullptr) {
      ApplyOwn(Property::ActiveControl);
    } else if (HWND first = GetNextDlgTabItem(window_, nullptr, FALSE)) {
      SetFocus(first);
    }
    app_.FormShown(form_);
    if (!form_.Activated()) PostMessageA(window_, Win32Application::kFirstActivation, 0, 0);
  }

  Form& form_;
  HICON icon_ = nullptr;
  HWND focus_ = nullptr;
  bool shownBefore_ = false;
};

}  // namespace

std::unique_ptr<Peer> MakeFormPeer(Win32Application& app, Form& form) {
  return std::make_unique<FormPeer>(app, form);
}

}  // namespace veltrane::widgets
