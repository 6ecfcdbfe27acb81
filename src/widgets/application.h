#pragma once

#include <functional>
#include <memory>
#include <string>

#include "widgets/peer.h"

namespace veltrane::widgets {

class Component;
class Form;

enum class MessageIcon { None, Information, Warning, Error };

// The text of the error box for an escaped error: the message with "." appended when the code
// of its last character is greater than that of "." (so after a letter or a digit, but not
// after ".", a quote or a closing parenthesis).
std::string ErrorBoxText(const std::string& message);

// The application object: one per run, made before any form, alive until after the last.
// Each backend (plain, Qt) derives from it.
class Application {
 public:
  Application() = default;
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;
  virtual ~Application();

  // The application's name: the taskbar entry and the caption of error boxes. The caller takes
  // the instance marker right after setting it.
  void SetTitle(std::string title);
  const std::string& Title() const { return title_; }

  // The program-wide hint switch: hints show anywhere only while it is on (it starts on).
  void SetShowHint(bool show);
  bool ShowHint() const { return showHint_; }

  // The application leaves the screen with all its windows; nothing when it is minimised.
  virtual void Minimize() = 0;
  virtual bool IsMinimized() const = 0;
  // No taskbar entry (the application window hidden); nothing when it is hidden already.
  // Call it after Minimize: where the windows carry the entry themselves (Qt), hiding it
  // hides the minimised windows.
  virtual void HideTaskbarEntry() = 0;
  // When minimised: shows the windows and the taskbar entry again, and the focus goes back
  // where it was. Nothing otherwise.
  virtual void Restore() = 0;
  // The most recently active window becomes the foreground window, if visible and enabled.
  virtual void BringToFront() = 0;
  // Makes the form the foreground window.
  virtual void SetForegroundWindow(Form& form) = 0;
  // A repaint pending for the form is done now; nothing when none is pending.
  virtual void UpdateWindow(Form& form) = 0;

  // Marks the end of the run; the message loop (and any modal loop) stops at its next turn.
  void Terminate();
  bool Terminated() const { return terminated_; }

  // Shows the main form and runs the message loop until Terminate. A Terminate made before
  // Run ends the loop at its first turn: after the first activation, before any timer tick.
  // Closing the main form ends the application.
  virtual void Run(Form& mainForm) = 0;
  Form* MainForm() const { return mainForm_; }
  // Shows the form and runs a nested loop, in which timers keep ticking, until the form
  // closes or the application ends. The other forms take no input meanwhile.
  virtual void ShowModal(Form& form) = 0;

  // Shows an HTML help file in a viewer owned by the form; a missing file is reported in a
  // message box and the program carries on.
  virtual void ShowHelp(Form& owner, const std::string& path) = 0;
  virtual void Beep() = 0;
  // A message box with an OK button, modal over the program's windows.
  virtual void MessageBox(const std::string& text, const std::string& caption,
                          MessageIcon icon) = 0;

  // The error box for an escaped error: ErrorBoxText(message), the title as caption, an error
  // icon and OK.
  void ShowException(const std::string& message);
  // Runs a handler as the message loop does: an error that escapes it goes to the error box
  // and the run goes on. Backends call every user event and timer tick through it.
  void Dispatch(const std::function<void()>& handler);

  // For components: the backend's mirror of a newly made component.
  virtual std::unique_ptr<Peer> CreatePeer(Component& component) = 0;
  // For forms: a form closed with its query allowed.
  void FormClosed(Form& form);

 protected:
  void SetMainForm(Form& form) { mainForm_ = &form; }
  // Backend hooks, called after the value changed.
  virtual void TitleChanged() {}
  virtual void ShowHintChanged() {}
  virtual void TerminateRequested() {}
  // A modal form closed: its nested loop ends.
  virtual void EndModal(Form& form) = 0;

 private:
  std::string title_;
  bool showHint_ = true;
  bool terminated_ = false;
  Form* mainForm_ = nullptr;
};

}  // namespace veltrane::widgets
