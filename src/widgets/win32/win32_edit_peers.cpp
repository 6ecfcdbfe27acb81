#include <string>
#include <vector>

#include "widgets/edit.h"
#include "widgets/spin_edit.h"
#include "widgets/win32/win32_application.h"
#include "widgets/win32/win32_peer.h"
#include "widgets/win32/win32_text.h"

namespace veltrane::widgets {

namespace {

// An EDIT whose changes are reported to the control; a change made by the program is not
// reported back.
class TextPeer : public Win32ControlPeer {
 public:
  using Win32ControlPeer::Win32ControlPeer;

  HBRUSH ControlColor(HDC dc) override {
    // A disabled edit shows greyed text on the face colour, whatever its own colours.
    const bool enabled = IsWindowEnabled(window_) != FALSE;
    const Color background = enabled ? control_.GetColor() : colors::ButtonFace;
    SetTextColor(dc, enabled ? ToColorRef(control_.GetFont().color) : GetSysColor(COLOR_GRAYTEXT));
    SetBkColor(dc, ToColorRef(background));
    return app_.Gdi().Brush(background);
  }

 protected:
  HWND MakeEdit(DWORD style) const {
    return CreateWindowExA(WS_EX_CLIENTEDGE, "EDIT", "",
                           WS_CHILD | WS_CLIPSIBLINGS | ES_AUTOHSCROLL | style, 0, 0, 0, 0,
                           ParentWindow(), nullptr, app_.Instance(), nullptr);
  }

  // Puts the text in the window unless it holds it already (which would move the caret).
  void ShowText(const std::string& text) {
    if (WindowText(window_) == text) return;
    applying_ = true;
    SetWindowTextA(window_, text.c_str());
    applying_ = false;
  }

  bool applying_ = false;
};

class EditPeer final : public TextPeer {
 public:
  EditPeer(Win32Application& app, Edit& edit) : TextPeer(app, edit), edit_(edit) {
    Init(MakeEdit(0));
  }

  void Command(WORD code) override {
    if (code != EN_CHANGE || applying_) return;
    const std::string text = WindowText(window_);
    app_.Dispatch([this, &text] { edit_.userSetText(text); });
  }

 private:
  void ApplyOwn(Property what) override {
    switch (what) {
      case Property::Text:
        ShowText(edit_.Text());
        break;
      case Property::MaxLength:
        // The limit holds for typing only; the program may set a longer text.
        SendMessageA(window_, EM_SETLIMITTEXT, edit_.MaxLength(), 0);
        break;
      case Property::PasswordChar:
        SendMessageA(window_, EM_SETPASSWORDCHAR, static_cast<unsigned char>(edit_.PasswordChar()),
                     0);
        Repaint(true);
        break;
      default:
        break;
    }
  }

  Edit& edit_;
};

LRESULT CALLBACK SpinTextProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                              DWORD_PTR data);

class SpinEditPeer final : public TextPeer {
 public:
  SpinEditPeer(Win32Application& app, SpinEdit& spin) : TextPeer(app, spin), spin_(spin) {
    Init(MakeEdit(ES_RIGHT));
    SetWindowSubclass(window_, SpinTextProc, 1, reinterpret_cast<DWORD_PTR>(this));
    arrows_ = CreateWindowExA(
        0, UPDOWN_CLASSA, "",
        WS_CHILD | UDS_ALIGNRIGHT | UDS_SETBUDDYINT | UDS_ARROWKEYS | UDS_NOTHOUSANDS, 0, 0, 0, 0,
        ParentWindow(), nullptr, app.Instance(), nullptr);
    Align();
    ApplyOwn(Property::Range);
    ShowText(spin_.Text());
    ShowWindow(arrows_, spin_.Visible() ? SW_SHOWNA : SW_HIDE);
  }

  ~SpinEditPeer() override {
    RemoveWindowSubclass(window_, SpinTextProc, 1);
    DestroyWindow(arrows_);
  }

  void Command(WORD code) override {
    if (code != EN_CHANGE || applying_) return;
    const std::string text = WindowText(window_);
    app_.Dispatch([this, &text] { spin_.userSetText(text); });
  }

 private:
  void Apply(Property what) override {
    TextPeer::Apply(what);
    // A new font gives the edit the margins of that font, a few pixels each side for a
    // TrueType face: more than the text beside the arrows can spare (a bold 16-pixel "23"
    // lost its last digit in 43 pixels; in the bitmap MS Sans Serif it is 20 pixels wide, one
    // more than a margin on each side leaves). The number is right-aligned: one pixel is kept
    // between it and the arrows, none on the left.
    if (what == Property::Font)
      SendMessageA(window_, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(0, 1));
    if (arrows_ == nullptr) return;
    switch (what) {
      case Property::Place:
        Align();
        break;
      case Property::Enabled:
        EnableWindow(arrows_, spin_.Enabled() ? TRUE : FALSE);
        break;
      case Property::Visible:
        ShowWindow(arrows_, spin_.Visible() ? SW_SHOWNA : SW_HIDE);
        break;
      default:
        break;
    }
  }

  void ApplyOwn(Property what) override {
    if (arrows_ == nullptr) return;
    if (what == Property::Value) {
      ShowText(spin_.Text());
    } else if (what == Property::Range) {
      applying_ = true;
      SendMessageA(arrows_, UDM_SETRANGE32, spin_.MinValue(), spin_.MaxValue());
      applying_ = false;
    }
  }

  // The arrows sit at the right end of the place and the edit shrinks beside them.
  void Align() {
    const Place& place = spin_.GetPlace();
    const RECT scaled =
        ScaledRect(place.left, place.top, place.width, place.height, app_.Gdi().Dpi());
    MoveWindow(window_, scaled.left, scaled.top, scaled.right - scaled.left,
               scaled.bottom - scaled.top, IsWindowVisible(window_));
    SendMessageA(arrows_, UDM_SETBUDDY, reinterpret_cast<WPARAM>(window_), 0);
  }

  SpinEdit& spin_;
  HWND arrows_ = nullptr;

  friend LRESULT CALLBACK SpinTextProc(HWND, UINT, WPARAM, LPARAM, UINT_PTR, DWORD_PTR);
};

// The spin edit's EDIT refuses every typed character with a beep, Delete, Backspace and
// pasting, so the number changes only by steps; the arrow keys step by 1 (the up-down control
// does that), Page Up and Page Down by 10, Home and End go to the ends of the range.
LRESULT CALLBACK SpinTextProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                              DWORD_PTR data) {
  auto* peer = reinterpret_cast<SpinEditPeer*>(data);
  SpinEdit& spin = peer->spin_;
  switch (message) {
    case WM_CHAR:
      if (wParam >= ' ' || wParam == '\b' || wParam == '\r') {
        peer->app_.Beep();
        return 0;
      }
      break;
    case WM_PASTE:
    case WM_CUT:
    case WM_CLEAR:
      peer->app_.Beep();
      return 0;
    case WM_CONTEXTMENU:
      return 0;
    case WM_KEYDOWN:
      switch (wParam) {
        case VK_PRIOR:
          peer->app_.Dispatch([&spin] { spin.userPageUp(); });
          return 0;
        case VK_NEXT:
          peer->app_.Dispatch([&spin] { spin.userPageDown(); });
          return 0;
        case VK_HOME:
          peer->app_.Dispatch([&spin] { spin.userGoToMinimum(); });
          return 0;
        case VK_END:
          peer->app_.Dispatch([&spin] { spin.userGoToMaximum(); });
          return 0;
        case VK_DELETE:
          peer->app_.Beep();
          return 0;
        default:
          break;
      }
      break;
    default:
      break;
  }
  return DefSubclassProc(window, message, wParam, lParam);
}

}  // namespace

std::unique_ptr<Peer> MakeEditPeer(Win32Application& app, Control& control) {
  switch (control.Kind()) {
    case ComponentKind::Edit:
      return std::make_unique<EditPeer>(app, static_cast<Edit&>(control));
    case ComponentKind::SpinEdit:
      return std::make_unique<SpinEditPeer>(app, static_cast<SpinEdit&>(control));
    default:
      return nullptr;
  }
}

}  // namespace veltrane::widgets
