#pragma once

#include <memory>
#include <string>

#include "widgets/peer.h"
#include "widgets/win32/win32_api.h"

namespace veltrane::widgets {

class Component;
class Control;
class Form;
class Win32Application;

// A Win32 peer; those of forms and controls own a window, found back from it through a
// window property.
class Win32Peer : public Peer {
 public:
  virtual HWND Window() const { return nullptr; }
  virtual Form* AsForm() { return nullptr; }
  // A notification from the peer's own window, passed on by its container (WM_COMMAND).
  virtual void Command(WORD) {}
  // The brush for WM_CTLCOLOR* after setting the colours into dc; null for the default.
  virtual HBRUSH ControlColor(HDC) { return nullptr; }
  // The tray icon's owner asks it to be shown again (Explorer restarted).
  virtual void TaskbarCreated() {}
  // For tray icons: a notice's balloon comes from the icon, which stays in the notification
  // area until it is released, whether or not the component is active. True when the icon is
  // there to carry it.
  virtual bool HoldForNotice() { return false; }
  virtual void ReleaseFromNotice() {}
  // A message to the peer's window of a class of our own; true when handled, with the result.
  virtual bool Message(UINT, WPARAM, LPARAM, LRESULT&) { return false; }

  static Win32Peer* FromWindow(HWND window);

 protected:
  static void Attach(HWND window, Win32Peer& peer);
  static void Detach(HWND window);
};

// The peer of a form or control: the properties every control has are mirrored here, each
// kind adds its own in ApplyOwn.
class Win32ControlPeer : public Win32Peer {
 public:
  Win32ControlPeer(Win32Application& app, Control& control);
  ~Win32ControlPeer() override;

  HWND Window() const override { return window_; }
  void Changed(Property what) final { Apply(what); }
  HBRUSH ControlColor(HDC dc) override;

 protected:
  // Takes the window (destroyed with the peer) and applies every property to it.
  void Init(HWND window);
  virtual void Apply(Property what);
  virtual void ApplyOwn(Property) {}
  // The container's window, where this control's window goes.
  HWND ParentWindow() const;
  // The control's font as a GDI font.
  HFONT FontHandle() const;
  // Asks for the control to be painted again, once it can be seen.
  void Repaint(bool erase);
  // Sets the style bit on or off.
  void SetStyle(LONG_PTR bit, bool on);
  // The text that accessibility clients read, as the window's text.
  void ShowAccessibleText();

  Win32Application& app_;
  Control& control_;
  HWND window_ = nullptr;

 private:
  // What the window was last given (made with no size, no text and the system's font).
  RECT placed_{};
  HFONT font_ = nullptr;
  std::string accessibleText_;
  bool drawnByUs_ = false;
};

// The messages that every container (form, panel, group box) passes on to its children's
// peers: WM_COMMAND, WM_CTLCOLOR*. True when handled, with the result.
bool HandleChildMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

// Sets each container's children in tab order (their z-order, which the dialog manager walks)
// and the Tab stops of the form (WS_TABSTOP, WS_GROUP around radio buttons).
void ApplyTabOrder(Form& form);

std::unique_ptr<Peer> MakeFormPeer(Win32Application& app, Form& form);
std::unique_ptr<Peer> MakeStaticPeer(Win32Application& app, Control& control);
std::unique_ptr<Peer> MakeButtonPeer(Win32Application& app, Control& control);
std::unique_ptr<Peer> MakeEditPeer(Win32Application& app, Control& control);
std::unique_ptr<Peer> MakeTimerPeer(Win32Application& app, Component& timer);
std::unique_ptr<Peer> MakeTrayIconPeer(Win32Application& app, Component& trayIcon);

// The window procedure of every class of our own (forms, containers, flat buttons, painted
// controls): the peer's Message first, then the children's messages, then the default.
LRESULT CALLBACK PeerWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace veltrane::widgets
