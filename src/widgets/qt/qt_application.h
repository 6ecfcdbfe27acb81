#pragma once

// The Qt6 Widgets backend. Each component gets a peer that mirrors it onto a real widget
// (panels and bevels as QFrame, QGroupBox, QLabel, QToolButton, QCheckBox, QRadioButton,
// QLineEdit, QSpinBox, QTimer, QSystemTrayIcon) and reports user input back through Dispatch.
//
// End of the run from outside: the desktop session's end (QGuiApplication::commitDataRequest)
// asks the main form's OnCloseQuery and cancels the end when it refuses; the session manager
// then quits the application, which ends Run. The session manager is told never to restart
// Veltrane: its autostart entry starts it. SIGTERM, SIGHUP and SIGINT are turned into
// events of the loop (a self-pipe read by a QSocketNotifier, see SignalBridge) and close the
// main form as its close box does: OnCloseQuery, then the end.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QPointer>

#include "widgets/application.h"

class QApplication;
class QEventLoop;
class QMessageBox;
class QObject;
class QSocketNotifier;
class QWidget;

namespace veltrane::widgets {

class SignalBridge;

class QtApplication final : public Application {
 public:
  // Uses the running QApplication, or makes one from the command line.
  QtApplication(int& argc, char** argv);
  ~QtApplication() override;

  // Replaces the system beep (tests count beeps with it).
  void SetBeepHook(std::function<void()> hook) { beepHook_ = std::move(hook); }
  // Replaces the question whether the desktop has a notification area (tests answer it).
  void SetTrayAvailableHook(std::function<bool()> hook) { trayAvailable_ = std::move(hook); }
  // The family that the face "MS Sans Serif" is drawn with: the font of fonts-wine when it
  // was loaded, else the desktop's sans serif.
  const std::string& MsSansSerifFamily() const { return msSansSerif_; }
  // The family for the sizes and the bold weight that "MS Sans Serif" lacks here.
  const std::string& MsSansSerifStandInFamily() const { return msSansSerifStandIn_; }

  void UpdateWindow(Form& form) override;
  void Beep() override;
  void ShowMessage(const std::string& text, const std::string& caption, MessageIcon icon) override;
  std::unique_ptr<Peer> CreatePeer(Component& component) override;

  // The real window of a form or control (null for timers and tray icons); for tests.
  static QWidget* WidgetOf(const Component& component);

 protected:
  void ShowHintChanged() override;
  void MinimizeWindows() override;
  void MinimizeOnceExposed(QWidget* window, int stepsLeft);
  static constexpr int kExposeWaitStepMs = 50;
  static constexpr int kExposeWaitSteps = 40;
  void HideWindows() override;
  bool NotificationAreaAvailable() const override;
  void RestoreWindows(Form* active) override;
  void ActivateWindow(Form& form) override;
  bool RunLoop() override;
  void StopLoop() override;
  void ModalStarting(Form& form) override;
  bool RunModalLoop(Form& form) override;
  void ModalEnded(Form& form) override;
  bool HelpFileExists(const std::string& path) const override;
  void ShowHelpFile(Form& owner, const std::string& path) override;
  // Watches the notice channel's descriptor in the loop.
  void NoticeChannelChanged(NoticeChannel* channel) override;
  // A QMessageBox shown without a loop of its own.
  void OpenModelessMessage(const std::string& text, const std::string& caption,
                           MessageIcon icon) override;
  void CloseModelessMessages() override;

 private:
  struct ModalLoop {
    Form* form;
    QEventLoop* loop;
  };
  std::unique_ptr<QApplication> ownApp_;
  std::unique_ptr<QObject> sessionHook_;
  std::unique_ptr<QObject> hintFilter_;
  std::unique_ptr<SignalBridge> signals_;
  std::unique_ptr<QSocketNotifier> noticeWatch_;
  std::function<void()> beepHook_;
  std::function<bool()> trayAvailable_;
  std::string msSansSerif_;
  std::string msSansSerifStandIn_;
  std::vector<ModalLoop> modalLoops_;
  // Deleted when the user closes them; null then.
  std::vector<QPointer<QMessageBox>> modelessBoxes_;
};

}  // namespace veltrane::widgets
