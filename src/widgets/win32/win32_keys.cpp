#include "widgets/form.h"
#include "widgets/win32/win32_application.h"

namespace veltrane::widgets {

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

// F1 is no key of the dialog manager: the form's help button is pressed for it here, wherever
// the focus is in the form.
bool Win32Application::HelpKey(const MSG& message) {
  if (message.message != WM_KEYDOWN || message.wParam != VK_F1) return false;
  if ((GetKeyState(VK_SHIFT) | GetKeyState(VK_CONTROL) | GetKeyState(VK_MENU)) < 0) return false;
  Form* form = FormOf(message.hwnd);
  if (form == nullptr || !IsWindowEnabled(WindowOf(*form))) return false;
  if (form->DialogKeyTarget(DialogKey::Help) == nullptr) return false;
  Dispatch([form] { form->PressDialogKey(DialogKey::Help); });
  return true;
}

void Win32Application::Deliver(MSG& message) {
  // Hints: the tooltip hears of the pointer here, its controls are not subclassed for it.
  if (message.message >= WM_MOUSEFIRST && message.message <= WM_MOUSELAST && tooltip_ != nullptr)
    SendMessageA(tooltip_, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&message));
  if (modelessBoxes_ != nullptr && modelessBoxes_->DialogMessage(message)) return;
  if (Accelerator(message) || HelpKey(message)) return;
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

}  // namespace veltrane::widgets
