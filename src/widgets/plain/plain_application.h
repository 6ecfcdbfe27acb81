#pragma once

// The plain backend: no screen, only the controls' own data. Timers run on a virtual clock
// that the test moves with advance(); Run and ShowModal return at once; every effect on the
// application is recorded, and user input is simulated on the controls.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "widgets/application.h"

namespace veltrane::widgets {

class CheckBox;
enum class DialogKey;
class Edit;
class RadioButton;
class SpeedButton;
class SpinEdit;
class Timer;
class TrayIcon;

class PlainApplication final : public Application {
 public:
  struct ShownBox {
    std::string text;
    std::string caption;
    MessageIcon icon = MessageIcon::None;
    bool waits = true;  // false for a box of ShowModelessMessage
  };

  PlainApplication();
  ~PlainApplication() override;

  // Application-level effects in order: "Minimize", "HideTaskbarEntry", "Restore",
  // "Foreground(Form)" (a window raised and focused), "UpdateWindow(Form)", "Terminate",
  // "Run(Form)", "ShowModal(Form)", "EndModal(Form)", "ShowHelp(path)", "Beep",
  // "MessageBox(text)", "ModelessBox(text)" (a box that waits for nobody comes up),
  // "Activate(Form)" (a first activation).
  std::vector<std::string> effects;
  // Every peer call in order, as "Component.Property" ("Timer1.Enabled", "Form1.Caption").
  std::vector<std::string> peerCalls;
  // Every box in order, those that wait and those that do not; error boxes have
  // MessageIcon::Error.
  std::vector<ShownBox> messageBoxes;
  std::vector<std::string> helpShown;  // help files shown in the viewer
  int beeps = 0;
  // Whether a help file exists; the real file system unless a test replaces it.
  std::function<bool(const std::string& path)> fileExists;
  // Whether the desktop has a notification area (it has unless a test says otherwise).
  bool notificationArea = true;
  // Runs inside ShowModal, standing for the nested loop: a test acts on the dialog here
  // (advance, click, closeForm). When it leaves the form open, ShowModal returns all the same
  // and the form stays modal until it is closed.
  std::function<void(Form& form)> onModal;
  // Runs while a message box is up, standing for the box's own loop (which goes on
  // dispatching timer ticks): a test may advance the clock here.
  std::function<void(const ShownBox& box)> onMessageBox;

  // Notices shown, in order ("title: text", with " [Abort]" when it offers Abort), and how many
  // times the shown one was taken away.
  std::vector<std::string> notices;
  int noticesClosed = 0;
  // The user chooses Abort on the shown notice, or clicks it; false when none is shown.
  bool chooseNoticeAbort();
  bool clickNotice();

  // Calls whose text starts with prefix, in order.
  std::vector<std::string> effectsStartingWith(const std::string& prefix) const;
  // The error boxes' texts, in order.
  std::vector<std::string> errorBoxes() const;
  // How many boxes that wait for a click were shown.
  std::size_t waitingBoxes() const;
  // The user clicks OK on the open box of ShowModelessMessage with this text; false when none
  // is open.
  bool answerModelessBox(const std::string& text);

  // The virtual clock, in milliseconds since the application was made.
  std::uint64_t now() const { return now_; }
  // Moves the clock on: posted work runs, then due timers tick in time order (ties in the
  // order the timers were made), until the time is reached or the loop has ended.
  void advance(std::uint64_t milliseconds);
  // Runs posted work (first activations) that is waiting.
  void runUntilIdle();
  // True once the message loop has seen the end request at one of its turns.
  bool loopEnded() const { return loopEnded_; }

  Form* foreground() const { return foreground_; }

  // Simulated user input, each handled as the message loop would (through Dispatch). Input
  // is refused (false) when the control is disabled or hidden, its form is not on the
  // screen, or another form is modal.
  bool click(SpeedButton& button);
  bool click(CheckBox& box);
  bool click(RadioButton& button);
  // Typing at the end of the edit's text, limited by its maximum length.
  bool type(Edit& edit, const std::string& text);
  // A character typed into a spin edit: refused with a beep.
  bool typeChar(SpinEdit& spin, char c);
  bool stepUp(SpinEdit& spin);
  bool stepDown(SpinEdit& spin);
  // Alt with a letter: clicks the enabled control of the form whose caption marks it.
  bool pressAccelerator(Form& form, char letter);
  // Enter or Esc where the focused control does not take the key itself.
  bool pressDialogKey(Form& form, DialogKey key);
  // The form's close box (or Alt+F4).
  bool closeForm(Form& form);
  // A click on an active tray icon, with either button.
  bool clickTray(TrayIcon& icon);
  // A click on the taskbar entry of the minimised (not hidden) application: the window
  // manager brings the windows back without the program's Restore.
  bool clickTaskbarEntry();
  // The session is about to end: the main form's close query answers.
  bool queryEndSession();
  // The session ends (after a query answered yes).
  void endSession();
  // SIGTERM, SIGHUP or SIGINT: the main form closes (after its query).
  void terminationSignal();

  void UpdateWindow(Form& form) override;
  void Beep() override;
  void ShowMessage(const std::string& text, const std::string& caption, MessageIcon icon) override;
  std::unique_ptr<Peer> CreatePeer(Component& component) override;

  // For the plain peers.
  void post(std::function<void()> work);
  void record(const Component& component, Property what);
  void schedule(Timer& timer);
  void unschedule(Timer& timer);
  void formShown(Form& form);
  void formHidden(Form& form);

 protected:
  void MinimizeWindows() override;
  void HideWindows() override;
  bool NotificationAreaAvailable() const override { return notificationArea; }
  void RestoreWindows(Form* active) override;
  void ActivateWindow(Form& form) override;
  bool RunLoop() override;
  void StopLoop() override;
  void ModalStarting(Form& form) override;
  bool RunModalLoop(Form& form) override;
  void ModalEnded(Form& form) override;
  void OpenModelessMessage(const std::string& text, const std::string& caption,
                           MessageIcon icon) override;
  void CloseModelessMessages() override;
  bool HelpFileExists(const std::string& path) const override;
  void ShowHelpFile(Form& owner, const std::string& path) override;

 private:
  struct Scheduled {
    std::uint64_t due = 0;
    std::uint64_t order = 0;  // when the timer was made
    bool running = false;
  };
  // The form is on the screen and no other form is modal.
  bool formTakesInput(const Form& form) const;
  bool takesInput(const class Control& control) const;
  bool deliver(const class Control& control, const std::function<void()>& action);
  void turn();

  class RecordingNotices;
  std::unique_ptr<RecordingNotices> recordingNotices_;
  std::uint64_t now_ = 0;
  std::uint64_t timerOrder_ = 0;
  std::map<Timer*, Scheduled> timers_;
  std::deque<std::function<void()>> posted_;
  Form* foreground_ = nullptr;
  bool loopEnded_ = false;
};

}  // namespace veltrane::widgets
