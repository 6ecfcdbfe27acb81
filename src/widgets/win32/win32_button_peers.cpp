#include <windowsx.h>

#include "widgets/check_box.h"
#include "widgets/container.h"
#include "widgets/form.h"
#include "widgets/radio_button.h"
#include "widgets/speed_button.h"
#include "widgets/win32/win32_application.h"
#include "widgets/win32/win32_peer.h"
#include "widgets/win32/win32_text.h"

namespace veltrane::widgets {

namespace {

// The flat button on a class of our own: an owner-drawn BUTTON would take the focus at a
// click, turn Alt+letter into a click that latches, and a quick second click into a double
// click. This one takes the focus from the Tab key only (then Space and Enter click it as the
// mouse does, and a dotted frame shows it), its accelerator clicks as the program does
// (Form's), and every click is a click.
class SpeedButtonPeer final : public Win32ControlPeer {
 public:
  SpeedButtonPeer(Win32Application& app, SpeedButton& button)
      : Win32ControlPeer(app, button), button_(button) {
    Init(CreateWindowExA(0, Win32Application::kSpeedButtonClass, "", WS_CHILD | WS_CLIPSIBLINGS, 0,
                         0, 0, 0, ParentWindow(), nullptr, app.Instance(), nullptr));
  }

  bool Message(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override {
    result = 0;
    switch (message) {
      case WM_GETDLGCODE: {
        // Enter would go to the dialog manager's default button; here it is this button's.
        const auto* key = reinterpret_cast<const MSG*>(lParam);
        const bool enter = key != nullptr && key->message == WM_KEYDOWN && key->wParam == VK_RETURN;
        result = enter ? DLGC_WANTMESSAGE : 0;
        return true;
      }
      case WM_KEYDOWN: {
        const bool repeat = (lParam & (LPARAM{1} << 30)) != 0;
        if ((wParam == VK_SPACE || wParam == VK_RETURN) && !repeat) {
          app_.Dispatch([this] { button_.userClick(); });
          return true;
        }
        return false;
      }
      case WM_SETFOCUS:
      case WM_KILLFOCUS:
        InvalidateRect(window_, nullptr, FALSE);
        return false;
      case WM_ERASEBKGND:
        result = 1;
        return true;
      case WM_PAINT:
        Paint();
        return true;
      case WM_SETFONT:
        return true;
      case WM_LBUTTONDOWN:
      case WM_LBUTTONDBLCLK:
        SetCapture(window_);
        held_ = true;
        pressed_ = true;
        InvalidateRect(window_, nullptr, FALSE);
        return true;
      case WM_MOUSEMOVE: {
        if (!hot_) {
          hot_ = true;
          TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, window_, 0};
          TrackMouseEvent(&track);
          InvalidateRect(window_, nullptr, FALSE);
        }
        if (held_) {
          const bool inside = Inside(lParam);
          if (inside != pressed_) {
            pressed_ = inside;
            InvalidateRect(window_, nullptr, FALSE);
          }
        }
        return true;
      }
      case WM_MOUSELEAVE:
        hot_ = false;
        InvalidateRect(window_, nullptr, FALSE);
        return true;
      case WM_LBUTTONUP: {
        const bool click = held_ && Inside(lParam);
        held_ = false;
        pressed_ = false;
        ReleaseCapture();
        InvalidateRect(window_, nullptr, FALSE);
        if (click) app_.Dispatch([this] { button_.userClick(); });
        return true;
      }
      case WM_CAPTURECHANGED:
        if (held_) {
          held_ = false;
          pressed_ = false;
          InvalidateRect(window_, nullptr, FALSE);
        }
        return true;
      default:
        return false;
    }
  }

 private:
  bool Inside(LPARAM lParam) const {
    RECT area;
    GetClientRect(window_, &area);
    const POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    return PtInRect(&area, point) != FALSE;
  }

  void ApplyOwn(Property what) override {
    Repaint(false);
    // A lamp lit or darkened by a key or the program: accessibility clients hear of it.
    if (what == Property::Down) {
      NotifyWinEvent(EVENT_OBJECT_STATECHANGE, window_, OBJID_CLIENT, CHILDID_SELF);
    }
  }

  // The picture for the state: greyed when disabled, pressed while the mouse holds it, down
  // when latched, else up; a glyph without the picture shows up.
  const Bitmap* Picture(bool enabled) const {
    const std::vector<Bitmap>& pictures = button_.GetGlyph().pictures;
    if (pictures.empty()) return nullptr;
    std::size_t index = 0;
    if (!enabled) {
      index = 1;
    } else if (pressed_) {
      index = 2;
    } else if (button_.Down()) {
      index = 3;
    }
    return index < pictures.size() ? &pictures[index] : &pictures.front();
  }

  void Paint() {
    PAINTSTRUCT paint;
    HDC screen = BeginPaint(window_, &paint);
    RECT area;
    GetClientRect(window_, &area);
    // Drawn off the screen first: the window is redrawn once a second and must not flicker.
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP canvas = CreateCompatibleBitmap(screen, area.right, area.bottom);
    HGDIOBJ oldCanvas = SelectObject(dc, canvas);

    const Color background =
        button_.Parent() != nullptr ? button_.Parent()->GetColor() : button_.GetColor();
    FillRect(dc, &area, app_.Gdi().Brush(background));
    const bool enabled = IsWindowEnabled(window_) != FALSE;
    const bool sunken = pressed_ || button_.Down();
    RECT edge = area;
    if (sunken) {
      DrawEdge(dc, &edge, BDR_SUNKENOUTER, BF_RECT);
    } else if (hot_ && enabled) {
      DrawEdge(dc, &edge, BDR_RAISEDINNER, BF_RECT);
    }

    HGDIOBJ oldFont = SelectObject(dc, FontHandle());
    const std::string& caption = button_.Caption();
    RECT measure{0, 0, 0, 0};
    if (!caption.empty()) {
      DrawTextA(dc, caption.c_str(), -1, &measure, DT_SINGLELINE | DT_CALCRECT);
    }
    const Bitmap* picture = Picture(enabled);
    const int glyphWidth = picture != nullptr ? app_.Scaled(picture->width) : 0;
    const int glyphHeight = picture != nullptr ? app_.Scaled(picture->height) : 0;
    const int textWidth = measure.right - measure.left;
    const int spacing = glyphWidth > 0 && textWidth > 0 ? app_.Scaled(4) : 0;
    const int shift = sunken ? 1 : 0;
    int x = (area.right - (glyphWidth + spacing + textWidth)) / 2 + shift;
    const auto drawGlyph = [&] {
      if (picture == nullptr) return;
      DrawBitmap(dc, *picture, x, (area.bottom - glyphHeight) / 2 + shift, glyphWidth, glyphHeight);
      x += glyphWidth + spacing;
    };
    const auto drawCaption = [&] {
      if (textWidth == 0) return;
      RECT text{x, shift, x + textWidth, area.bottom + shift};
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, enabled ? ToColorRef(button_.GetFont().color) : GetSysColor(COLOR_GRAYTEXT));
      DrawTextA(dc, caption.c_str(), -1, &text, DT_SINGLELINE | DT_VCENTER | DT_NOCLIP);
      x += textWidth + spacing;
    };
    if (button_.Layout() == GlyphLayout::Left) {
      drawGlyph();
      drawCaption();
    } else {
      drawCaption();
      drawGlyph();
    }
    SelectObject(dc, oldFont);
    if (GetFocus() == window_) {
      RECT focus = area;
      InflateRect(&focus, -app_.Scaled(2), -app_.Scaled(2));
      SetTextColor(dc, RGB(0, 0, 0));
      SetBkColor(dc, RGB(255, 255, 255));
      DrawFocusRect(dc, &focus);
    }

    BitBlt(screen, 0, 0, area.right, area.bottom, dc, 0, 0, SRCCOPY);
    SelectObject(dc, oldCanvas);
    DeleteObject(canvas);
    DeleteDC(dc);
    EndPaint(window_, &paint);
  }

  SpeedButton& button_;
  bool hot_ = false;
  bool held_ = false;
  bool pressed_ = false;
};

// Check boxes and radio buttons are native buttons that do not change themselves: a click
// reaches the control, which flips or selects, and the new state comes back here.
class ToggleButtonPeer final : public Win32ControlPeer {
 public:
  ToggleButtonPeer(Win32Application& app, Control& control, DWORD kind)
      : Win32ControlPeer(app, control) {
    Init(CreateWindowExA(0, "BUTTON", "", WS_CHILD | WS_CLIPSIBLINGS | kind, 0, 0, 0, 0,
                         ParentWindow(), nullptr, app.Instance(), nullptr));
  }

  void Command(WORD code) override {
    const bool radio = control_.Kind() == ComponentKind::RadioButton;
    // The arrow keys move the focus through the group, and the choice goes with it, as in a
    // dialog (Wine's radio button does not report the focus as a click).
    if (code == BN_SETFOCUS && radio && !static_cast<RadioButton&>(control_).Checked() &&
        ArrowKeyDown()) {
      app_.Dispatch([this] { static_cast<RadioButton&>(control_).userClick(); });
      return;
    }
    if (code != BN_CLICKED) return;
    // A radio button that the Tab key focuses reports a click of its own: passing through
    // the group must not choose the action.
    if (radio && GetKeyState(VK_TAB) < 0) return;
    app_.Dispatch([this] {
      if (control_.Kind() == ComponentKind::CheckBox) {
        static_cast<CheckBox&>(control_).userClick();
      } else {
        static_cast<RadioButton&>(control_).userClick();
      }
    });
  }

 private:
  static bool ArrowKeyDown() {
    for (int key : {VK_UP, VK_DOWN, VK_LEFT, VK_RIGHT}) {
      if (GetKeyState(key) < 0) return true;
    }
    return false;
  }

  void ApplyOwn(Property what) override {
    const bool box = control_.Kind() == ComponentKind::CheckBox;
    switch (what) {
      case Property::Caption: {
        const std::string& caption = box ? static_cast<CheckBox&>(control_).Caption()
                                         : static_cast<RadioButton&>(control_).Caption();
        if (WindowText(window_) != caption) SetWindowTextA(window_, caption.c_str());
        break;
      }
      case Property::Checked: {
        const bool checked = box ? static_cast<CheckBox&>(control_).Checked()
                                 : static_cast<RadioButton&>(control_).Checked();
        const WPARAM state = checked ? BST_CHECKED : BST_UNCHECKED;
        const bool changed = static_cast<WPARAM>(SendMessageA(window_, BM_GETCHECK, 0, 0)) != state;
        SendMessageA(window_, BM_SETCHECK, state, 0);
        // Wine draws the focus frame again over the one it drew as the focus came (it draws
        // it by inverting), and the frame is gone from the chosen action: painted whole, it
        // is there once.
        if (changed && GetFocus() == window_) InvalidateRect(window_, nullptr, TRUE);
        // Of radio buttons only the selected one is a Tab stop.
        SetStyle(WS_TABSTOP, StopsTab(control_));
        break;
      }
      default:
        break;
    }
  }
};

}  // namespace

std::unique_ptr<Peer> MakeButtonPeer(Win32Application& app, Control& control) {
  switch (control.Kind()) {
    case ComponentKind::SpeedButton:
      return std::make_unique<SpeedButtonPeer>(app, static_cast<SpeedButton&>(control));
    case ComponentKind::CheckBox:
      return std::make_unique<ToggleButtonPeer>(app, control, BS_CHECKBOX);
    case ComponentKind::RadioButton:
      return std::make_unique<ToggleButtonPeer>(app, control, BS_RADIOBUTTON | BS_NOTIFY);
    default:
      return nullptr;
  }
}

}  // namespace veltrane::widgets
