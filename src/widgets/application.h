#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "widgets/notice_channel.h"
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
// It holds what every backend must agree on (minimised and taskbar state, the modal stack, the
// run and its end, the window that had the focus); each backend (plain, Qt, Win32) derives
// from it and supplies the small steps on its real windows.
class Application {
 public:
  Application() = default;
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;
  virtual ~Application();

  // The application's name: the taskbar entry and the caption of error boxes.
  void SetTitle(std::string title);
  const std::string& Title() const { return title_; }

  // The program-wide hint switch: hints show anywhere only while it is on (it starts on).
  void SetShowHint(bool show);
  bool ShowHint() const { return showHint_; }

  // The application leaves the screen with all its windows; nothing when it is minimised.
  void Minimize();
  // True from Minimize until Restore, or until the user brings the windows back some other way
  // (the taskbar entry, the window manager).
  bool IsMinimized() const { return minimized_; }
  // When minimised: no taskbar entry (the windows hidden), so that only the tray icon can bring
  // them back. Nothing when not minimised, when hidden already, or when the desktop has no
  // notification area (the windows then keep their entry: nothing else could restore them).
  void HideTaskbarEntry();
  bool TaskbarEntryHidden() const { return taskbarHidden_; }
  // When minimised: shows the windows and the taskbar entry again, and the focus goes back
  // where it was. Nothing otherwise.
  void Restore();
  // Whether the desktop has a notification area now (a panel may come and go).
  bool NotificationAreaPresent() const { return NotificationAreaAvailable(); }
  // The windows came back without Restore (the taskbar entry, the window manager, a
  // notification area that went away while they were hidden).
  std::function<void()> OnRestoredFromOutside;
  // When the windows are hidden without a taskbar entry and the notification area is gone
  // (its panel ended): brings them back, since nothing else could, and returns true.
  bool RestoreIfNotificationAreaGone();
  // The most recently active window becomes the foreground window, if on the screen and
  // enabled.
  void BringToFront();
  // Makes the form the foreground window, if it is on the screen.
  void SetForegroundWindow(Form& form);
  // A repaint pending for the form is done now; nothing when none is pending.
  virtual void UpdateWindow(Form& form) = 0;

  // Marks the end of the run: every modal form closes (hidden) and the message loop stops at
  // its next turn.
  void Terminate();
  bool Terminated() const { return terminated_; }

  // Shows the main form and runs the message loop until Terminate. A Terminate made before
  // Run ends the loop at its first turn: after the first activation, before any timer tick.
  // Closing the main form ends the application.
  void Run(Form& mainForm);
  Form* MainForm() const { return mainForm_; }
  // Shows the form and runs a nested loop, in which timers keep ticking, until the form
  // closes or the application ends; the form is hidden then. The other forms take no input
  // meanwhile. Nothing after Terminate.
  void ShowModal(Form& form);
  // The innermost modal form, else the main form: the one that takes input.
  Form* ActiveForm() const;
  // A form is on the screen while shown and the application is not minimised.
  bool OnScreen(const Form& form) const;

  // Shows an HTML help file in a viewer owned by the form; a missing file is reported in a
  // message box and the program carries on.
  void ShowHelp(Form& owner, const std::string& path);
  virtual void Beep() = 0;
  // A message box with an OK button, modal over the program's windows: for the answer to a
  // click, where the user is there to read it.
  virtual void ShowMessage(const std::string& text, const std::string& caption,
                           MessageIcon icon) = 0;
  // A message box with an OK button that waits for nobody: for what the program says on its
  // own, since nobody may be at the machine. The call returns at once, and the loop, the timers
  // and a due action go on while the box is open. Asked for before Run, it comes up once the
  // main form is shown. A box with the same text that is still open is not opened again (an
  // error of every tick makes one box, not a pile); nothing after Terminate, which closes them.
  void ShowModelessMessage(const std::string& text, const std::string& caption, MessageIcon icon);
  // The texts of the boxes of ShowModelessMessage still open (or still to come up).
  const std::vector<std::string>& OpenModelessMessages() const { return openMessages_; }

  // Notices are shown without waiting for anyone: nobody may be at the machine, and the
  // message loop must go on. Without a channel they go nowhere.
  void SetNoticeChannel(NoticeChannel* channel);
  // Shows notice in place of the last one. The end of the run takes it away unless it is
  // lasting.
  void ShowNotice(const Notice& notice);
  // Takes the shown notice away; nothing when none is shown.
  void CloseNotice();
  bool NoticeShown() const { return noticeShown_; }
  // The user chose Abort on the notice, or clicked it; run through Dispatch.
  std::function<void()> OnNoticeAbort;
  std::function<void()> OnNoticeClick;

  // The error box for an escaped error: ErrorBoxText(message), the title as caption, an error
  // icon and OK.
  void ShowException(const std::string& message);
  // Runs a handler as the message loop does: an error that escapes it goes to the error box
  // and the run goes on. Backends call every user event through it.
  void Dispatch(const std::function<void()>& handler);
  // As Dispatch, for what the program runs on its own (a timer's tick): the error box waits
  // for nobody, so that an error never holds the clock behind a click.
  void DispatchUnattended(const std::function<void()>& handler);

  // For components: the backend's mirror of a newly made component.
  virtual std::unique_ptr<Peer> CreatePeer(Component& component) = 0;
  // For forms: a form closed with its query allowed.
  void FormClosed(Form& form);

  // For backends, as the real windows report it:
  // a form was shown, or became the active window;
  void FormShown(Form& form);
  void FormActivated(Form& form);
  // a form was hidden: the window that had the focus before takes it back;
  void FormHidden(Form& form);
  // the user brought the minimised windows back without Restore (the taskbar entry);
  void RestoredFromOutside();
  // the desktop session asks whether it may end: the main form's close query answers;
  bool QueryEndSession();
  // the session ends after the query allowed it;
  void EndSession();
  // the program is asked to close from outside (a termination signal, a close message to the
  // application window): the main form closes as its close box does, after its query.
  void CloseFromOutside();

 protected:
  void SetMainForm(Form& form) { mainForm_ = &form; }
  // The window that takes the focus back on Restore and BringToFront.
  Form* LastActive() const { return lastActive_; }

  // Backend steps. Each is called only when it changes something.
  virtual void TitleChanged() {}
  virtual void ShowHintChanged() {}
  // Minimises every shown window.
  virtual void MinimizeWindows() = 0;
  // Hides every shown (minimised) window, with its taskbar entry.
  virtual void HideWindows() = 0;
  // Whether the desktop has a notification area for the tray icon.
  virtual bool NotificationAreaAvailable() const { return true; }
  // Shows the hidden or minimised windows again; active, when given, takes the focus.
  virtual void RestoreWindows(Form* active) = 0;
  // Raises the form's window and gives it the focus.
  virtual void ActivateWindow(Form& form) = 0;
  // Runs the message loop; returns false when the backend only stands in for one and returns
  // before the end (plain).
  virtual bool RunLoop() = 0;
  // The end was asked for: the loop stops at its next turn.
  virtual void StopLoop() = 0;
  // The form is about to show as a modal form.
  virtual void ModalStarting(Form&) {}
  // Runs the modal form's nested loop until ModalEnded for it; false as for RunLoop.
  virtual bool RunModalLoop(Form& form) = 0;
  // The modal form closed: its nested loop ends.
  virtual void ModalEnded(Form& form) = 0;
  // Whether the help file (a UTF-8 path) is there to show. Each toolkit asks its own system:
  // std::filesystem would read the path in the ANSI code page on Windows, and links the C++
  // runtime's locales into the program (about 790 KB).
  virtual bool HelpFileExists(const std::string& path) const = 0;
  // Shows a help file that exists.
  virtual void ShowHelpFile(Form& owner, const std::string& path) = 0;
  // A channel was set: the backend watches its descriptor.
  virtual void NoticeChannelChanged(NoticeChannel*) {}
  // Opens a box of ShowModelessMessage without waiting on it; the backend calls
  // ModelessMessageClosed when the user closes it.
  virtual void OpenModelessMessage(const std::string& text, const std::string& caption,
                                   MessageIcon icon) = 0;
  // Takes every open box of OpenModelessMessage away (the end of the run).
  virtual void CloseModelessMessages() = 0;
  void ModelessMessageClosed(const std::string& text);

 private:
  void EndModal(Form& form);
  struct PendingMessage {
    std::string text;
    std::string caption;
    MessageIcon icon;
  };

  std::string title_;
  bool showHint_ = true;
  bool terminated_ = false;
  bool minimized_ = false;
  bool taskbarHidden_ = false;
  Form* mainForm_ = nullptr;
  Form* lastActive_ = nullptr;
  std::vector<Form*> modal_;
  NoticeChannel* notices_ = nullptr;
  bool noticeShown_ = false;
  bool noticeLasting_ = false;  // the shown notice stays when the run ends
  std::vector<std::string> openMessages_;
  // Asked for before the main form was shown.
  std::vector<PendingMessage> pendingMessages_;
};

}  // namespace veltrane::widgets
