#include <algorithm>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "widgets/container.h"
#include "widgets/form.h"
#include "widgets/group_box.h"
#include "widgets/label.h"
#include "widgets/radio_button.h"
#include "widgets/speed_button.h"
#include "widgets/win32/win32_application.h"
#include "widgets/win32/win32_peer.h"

namespace veltrane::widgets {

namespace {

// What a screen reader reads for a control: its accessible name, else its caption without
// the accelerator marks ("&&" reads "&").
std::string AccessibleText(const Control& control) {
  if (control.GetAccessibleRole() == AccessibleRole::Hidden) return {};
  if (!control.AccessibleName().empty()) return control.AccessibleName();
  std::string caption;
  if (const auto* button = dynamic_cast<const SpeedButton*>(&control)) caption = button->Caption();
  if (const auto* label = dynamic_cast<const Label*>(&control)) caption = label->Caption();
  if (const auto* box = dynamic_cast<const GroupBox*>(&control)) caption = box->Caption();
  std::string text;
  for (std::size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] == '&' && i + 1 < caption.size()) ++i;
    text += caption[i];
  }
  return text;
}

// The flat buttons, lamps, labels and groups are drawn by us from their captions; their
// window texts are what accessibility clients (oleacc's proxies, screen readers) read.
bool DrawnByUs(HWND window) {
  char name[64] = {};
  GetClassNameA(window, name, sizeof(name));
  const std::string className = name;
  return className == Win32Application::kSpeedButtonClass ||
         className == Win32Application::kPaintedClass ||
         className == Win32Application::kGroupBoxClass;
}

// Every message to a peer's window looks its peer up. Kept in the program's own memory: a
// window property would do on Windows, but under Wine each look-up of one is a request to the
// server, thousands of them before the window is first shown.
std::unordered_map<HWND, Win32Peer*>& PeersByWindow() {
  static std::unordered_map<HWND, Win32Peer*> peers;
  return peers;
}

}  // namespace

Win32Peer* Win32Peer::FromWindow(HWND window) {
  if (window == nullptr) return nullptr;
  const auto found = PeersByWindow().find(window);
  return found != PeersByWindow().end() ? found->second : nullptr;
}

void Win32Peer::Attach(HWND window, Win32Peer& peer) {
  if (window != nullptr) PeersByWindow()[window] = &peer;
}

void Win32Peer::Detach(HWND window) {
  PeersByWindow().erase(window);
}

LRESULT CALLBACK PeerWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (Win32Peer* peer = Win32Peer::FromWindow(window)) {
    if (peer->Message(message, wParam, lParam, result)) return result;
  }
  if (HandleChildMessage(message, wParam, lParam, result)) return result;
  if (message == WM_NCDESTROY) PeersByWindow().erase(window);
  return DefWindowProcA(window, message, wParam, lParam);
}

bool HandleChildMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  switch (message) {
    case WM_COMMAND:
      if (lParam == 0) return false;
      if (Win32Peer* peer = Win32Peer::FromWindow(reinterpret_cast<HWND>(lParam))) {
        peer->Command(HIWORD(wParam));
        result = 0;
        return true;
      }
      return false;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLOREDIT:
      if (Win32Peer* peer = Win32Peer::FromWindow(reinterpret_cast<HWND>(lParam))) {
        if (HBRUSH brush = peer->ControlColor(reinterpret_cast<HDC>(wParam))) {
          result = reinterpret_cast<LRESULT>(brush);
          return true;
        }
      }
      return false;
    default:
      return false;
  }
}

Win32ControlPeer::Win32ControlPeer(Win32Application& app, Control& control)
    : app_(app), control_(control) {}

Win32ControlPeer::~Win32ControlPeer() {
  if (window_ == nullptr) return;
  TOOLINFOA tool{};
  tool.cbSize = TTTOOLINFOA_V2_SIZE;
  tool.hwnd = GetParent(window_);
  tool.uId = reinterpret_cast<UINT_PTR>(window_);
  SendMessageA(app_.Tooltip(), TTM_DELTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
  Detach(window_);
  DestroyWindow(window_);
}

HWND Win32ControlPeer::ParentWindow() const {
  return control_.Parent() != nullptr ? Win32Application::WindowOf(*control_.Parent()) : nullptr;
}

HFONT Win32ControlPeer::FontHandle() const {
  return app_.Gdi().FontHandle(control_.GetFont());
}

void Win32ControlPeer::Repaint(bool erase) {
  // A hidden window is painted whole when it is shown; under Wine, asking for a paint that
  // cannot happen yet still costs a request to the server, a few for each property set while
  // the window is made.
  if (IsWindowVisible(window_)) InvalidateRect(window_, nullptr, erase ? TRUE : FALSE);
}

void Win32ControlPeer::SetStyle(LONG_PTR bit, bool on) {
  const LONG_PTR style = GetWindowLongPtrA(window_, GWL_STYLE);
  const LONG_PTR wanted = on ? (style | bit) : (style & ~bit);
  if (wanted != style) SetWindowLongPtrA(window_, GWL_STYLE, wanted);
}

void Win32ControlPeer::ShowAccessibleText() {
  std::string text = AccessibleText(control_);
  if (text == accessibleText_) return;
  accessibleText_ = std::move(text);
  SetWindowTextA(window_, accessibleText_.c_str());
}

void Win32ControlPeer::Init(HWND window) {
  window_ = window;
  Attach(window_, *this);
  drawnByUs_ = window_ != nullptr && DrawnByUs(window_);
  if (control_.Parent() != nullptr) {
    TOOLINFOA tool{};
    tool.cbSize = TTTOOLINFOA_V2_SIZE;
    // The pointer's moves reach the tooltip from the message loop (Deliver): subclassed
    // for it, each control's every message would pass through the common controls' look-ups.
    tool.uFlags = TTF_IDISHWND;
    tool.hwnd = GetParent(window_);
    tool.uId = reinterpret_cast<UINT_PTR>(window_);
    tool.lpszText = const_cast<char*>("");
    SendMessageA(app_.Tooltip(), TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
  }
  for (int p = 0; p <= static_cast<int>(Property::Active); ++p) Apply(static_cast<Property>(p));
}

HBRUSH Win32ControlPeer::ControlColor(HDC dc) {
  // Text in the font's colour on the container's background.
  SetTextColor(dc, ToColorRef(control_.GetFont().color));
  const Color background =
      control_.Parent() != nullptr ? control_.Parent()->GetColor() : control_.GetColor();
  SetBkColor(dc, ToColorRef(background));
  return app_.Gdi().Brush(background);
}

void Win32ControlPeer::Apply(Property what) {
  if (window_ == nullptr) return;
  switch (what) {
    // Each property is passed on only when it changes what the window has: the form sets
    // every one of them after the window is made, and under Wine each change, however
    // small, is a request to the server.
    case Property::Place: {
      const Place& place = control_.GetPlace();
      const RECT scaled =
          ScaledRect(place.left, place.top, place.width, place.height, app_.Gdi().Dpi());
      if (EqualRect(&scaled, &placed_)) break;
      placed_ = scaled;
      MoveWindow(window_, scaled.left, scaled.top, scaled.right - scaled.left,
                 scaled.bottom - scaled.top, IsWindowVisible(window_));
      break;
    }
    case Property::Enabled: {
      if ((IsWindowEnabled(window_) != FALSE) == control_.Enabled()) break;
      // A control disabled while it has the focus leaves it with no window at all, and keys
      // then reach no control: it goes on to the next Tab stop, as Tab would take it.
      const HWND focus = GetFocus();
      const bool hadFocus = focus != nullptr && (focus == window_ || IsChild(window_, focus));
      const HWND root = GetAncestor(window_, GA_ROOT);
      const HWND next = hadFocus ? GetNextDlgTabItem(root, window_, FALSE) : nullptr;
      EnableWindow(window_, control_.Enabled() ? TRUE : FALSE);
      if (hadFocus && GetFocus() == nullptr) {
        SetFocus(next != nullptr && next != window_ && !IsChild(window_, next) ? next : root);
      }
      // The windows that paint themselves (flat buttons, lamps, labels) draw their greyed
      // look only when they are painted: a locked control must look locked at once.
      Repaint(true);
      break;
    }
    case Property::Visible: {
      const bool shown = (GetWindowLongPtrA(window_, GWL_STYLE) & WS_VISIBLE) != 0;
      if (shown != control_.Visible())
        ShowWindow(window_, control_.Visible() ? SW_SHOWNA : SW_HIDE);
      break;
    }
    case Property::Hint: {
      if (control_.Parent() == nullptr) break;
      std::string text = control_.ShownHint();
      TOOLINFOA tool{};
      tool.cbSize = TTTOOLINFOA_V2_SIZE;
      tool.hwnd = GetParent(window_);
      tool.uId = reinterpret_cast<UINT_PTR>(window_);
      tool.lpszText = text.data();
      SendMessageA(app_.Tooltip(), TTM_UPDATETIPTEXTA, 0, reinterpret_cast<LPARAM>(&tool));
      break;
    }
    case Property::Font:
      // Win32 does not pass a font on to the children: each control gets its own.
      if (FontHandle() == font_) break;
      font_ = FontHandle();
      SendMessageA(window_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), IsWindowVisible(window_));
      Repaint(true);
      break;
    case Property::Color:
      Repaint(true);
      break;
    case Property::TabStop:
      SetStyle(WS_TABSTOP, StopsTab(control_));
      break;
    case Property::TabOrder:
      if (control_.OwnerForm().Visible()) ApplyTabOrder(control_.OwnerForm());
      break;
    case Property::Accessible:
      if (drawnByUs_) ShowAccessibleText();
      break;
    case Property::Caption:
      if (drawnByUs_) ShowAccessibleText();
      ApplyOwn(what);
      break;
    default:
      ApplyOwn(what);
      break;
  }
}

namespace {

// Labels, bevels and pictures only paint on their container: where one overlaps a control of
// its container (a label's last line over the top edge of the edit below it), the control
// is drawn over it. They come last in the stacking order, which Windows draws beneath.
bool PaintsOnly(const Control& control) {
  const ComponentKind kind = control.Kind();
  return kind == ComponentKind::Label || kind == ComponentKind::Bevel ||
         kind == ComponentKind::Image;
}

// The stacking order is the Tab order: the windows of a container from the top down. Among
// the controls that only paint, a later one paints over an earlier one where they overlap
// (the heading's number over the heading's last column, the Info dialog's note over the
// product name's lowest rows), as a form paints such controls in the order they were made.
void OrderChildren(const Container& container) {
  std::vector<Control*> children = container.Children();
  std::map<const Control*, int> made;
  for (const Control* child : children) made.emplace(child, static_cast<int>(made.size()));
  const auto key = [&made](const Control* c) {
    return PaintsOnly(*c) ? std::make_pair(1, -made.at(c)) : std::make_pair(0, c->TabOrder());
  };
  std::stable_sort(children.begin(), children.end(),
                   [&key](const Control* a, const Control* b) { return key(a) < key(b); });
  HWND previous = HWND_TOP;
  bool inRadioGroup = false;
  for (Control* child : children) {
    HWND window = Win32Application::WindowOf(*child);
    if (window == nullptr) continue;
    SetWindowPos(window, previous, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    previous = window;
    // A run of radio buttons is one group for the arrow keys; the control after it starts
    // the next.
    const bool radio = child->Kind() == ComponentKind::RadioButton;
    const LONG_PTR style = GetWindowLongPtrA(window, GWL_STYLE);
    LONG_PTR ordered =
        (radio && inRadioGroup) ? (style & ~static_cast<LONG_PTR>(WS_GROUP)) : (style | WS_GROUP);
    ordered =
        StopsTab(*child) ? (ordered | WS_TABSTOP) : (ordered & ~static_cast<LONG_PTR>(WS_TABSTOP));
    if (ordered != style) SetWindowLongPtrA(window, GWL_STYLE, ordered);
    inRadioGroup = radio;
    if (const auto* inner = dynamic_cast<const Container*>(child)) OrderChildren(*inner);
  }
}

}  // namespace

void ApplyTabOrder(Form& form) {
  OrderChildren(form);
}

}  // namespace veltrane::widgets
