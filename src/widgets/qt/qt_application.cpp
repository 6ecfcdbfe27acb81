#include "widgets/qt/qt_application.h"

#include <QApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QSessionManager>
#include <QSocketNotifier>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <cstdio>
#include <cstdlib>

#include "widgets/form.h"
#include "widgets/qt/accessible_control.h"
#include "widgets/qt/display_check.h"
#include "widgets/qt/font_loader.h"
#include "widgets/qt/help_viewer.h"
#include "widgets/qt/hint_filter.h"
#include "widgets/qt/qt_convert.h"
#include "widgets/qt/qt_peer.h"
#include "widgets/qt/signal_bridge.h"
#include "widgets/qt/spoken_announcement.h"

namespace veltrane::widgets {

namespace {

QMessageBox::Icon ToQtIcon(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::Information:
      return QMessageBox::Information;
    case MessageIcon::Warning:
      return QMessageBox::Warning;
    case MessageIcon::Error:
      return QMessageBox::Critical;
    case MessageIcon::None:
      break;
  }
  return QMessageBox::NoIcon;
}

// While the platform is made: Qt's own lines about it are held back, and its fatal failure (no
// display could be opened) ends the program with one line and status 1 instead of a core dump.
struct PlatformStart {
  struct Held {
    QtMsgType type;
    std::string category;
    QString text;
  };
  std::string program;
  QtMessageHandler previous = nullptr;
  std::vector<Held> held;
};
PlatformStart* platformStart = nullptr;

void PassOn(QtMessageHandler handler, QtMsgType type, const QMessageLogContext& context,
            const QString& text) {
  if (handler != nullptr) {
    handler(type, context, text);
  } else {
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
  }
}

void HoldPlatformMessages(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  const std::string category = context.category != nullptr ? context.category : "";
  if (type == QtFatalMsg) {
    std::string reason = FromQString(text);
    for (const PlatformStart::Held& held : platformStart->held) {
      if (held.text.contains(QLatin1String("display"))) {
        reason = "Qt: " + FromQString(held.text);
        break;
      }
    }
    std::fprintf(stderr, "%s\n", UnreachableDisplayMessage(platformStart->program, reason).c_str());
    std::fflush(stderr);
    std::_Exit(1);
  }
  if (category.starts_with("qt.qpa")) {
    platformStart->held.push_back({type, category, text});
  } else {
    PassOn(platformStart->previous, type, context, text);
  }
}

std::unique_ptr<QApplication> MakeApplication(int& argc, char** argv) {
  PlatformStart start;
  start.program = argc > 0 ? argv[0] : "veltrane";
  platformStart = &start;
  start.previous = qInstallMessageHandler(HoldPlatformMessages);
  auto app = std::make_unique<QApplication>(argc, argv);
  qInstallMessageHandler(start.previous);
  platformStart = nullptr;
  for (const PlatformStart::Held& held : start.held) {
    const QMessageLogContext context(nullptr, 0, nullptr, held.category.c_str());
    PassOn(start.previous, held.type, context, held.text);
  }
  return app;
}

}  // namespace

QtApplication::QtApplication(int& argc, char** argv) {
  if (QApplication::instance() == nullptr) ownApp_ = MakeApplication(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  InstallAccessibleControlFactory();
  InstallAnnouncementFactory();
  msSansSerif_ = FromQString(widgets::MsSansSerifFamily());
  msSansSerifStandIn_ = FromQString(widgets::MsSansSerifStandInFamily());
  // Tooltips and the texts that keep the application's font (the Info dialog's) included.
  QFont font = ToQFont(Font{}, ToQString(msSansSerif_), ToQString(msSansSerifStandIn_),
                       qApp->devicePixelRatio());
  QApplication::setFont(font);

  auto filter = std::make_unique<HintFilter>();
  qApp->installEventFilter(filter.get());
  hintFilter_ = std::move(filter);

  signals_ = std::make_unique<SignalBridge>([this](int) { CloseFromOutside(); });

  sessionHook_ = std::make_unique<QObject>();
  // The session's autostart entry starts Veltrane; a session manager that also restored it
  // would start a second copy at the next logon.
  QObject::connect(qApp, &QGuiApplication::commitDataRequest, sessionHook_.get(),
                   [this](QSessionManager& manager) {
                     manager.setRestartHint(QSessionManager::RestartNever);
                     if (!QueryEndSession() && manager.allowsInteraction()) manager.cancel();
                   });
  QObject::connect(
      qApp, &QGuiApplication::saveStateRequest, sessionHook_.get(),
      [](QSessionManager& manager) { manager.setRestartHint(QSessionManager::RestartNever); });
}

QtApplication::~QtApplication() {
  CloseModelessMessages();
  if (hintFilter_ != nullptr && qApp != nullptr) qApp->removeEventFilter(hintFilter_.get());
}

QWidget* QtApplication::WidgetOf(const Component& component) {
  const auto* peer = dynamic_cast<const QtPeer*>(component.GetPeer());
  return peer != nullptr ? peer->Widget() : nullptr;
}

std::unique_ptr<Peer> QtApplication::CreatePeer(Component& component) {
  switch (component.Kind()) {
    case ComponentKind::Form:
      return MakeFormPeer(*this, static_cast<Form&>(component));
    case ComponentKind::Panel:
    case ComponentKind::GroupBox:
    case ComponentKind::Bevel:
    case ComponentKind::Label:
    case ComponentKind::Image:
      return MakeStaticPeer(*this, static_cast<Control&>(component));
    case ComponentKind::SpeedButton:
    case ComponentKind::CheckBox:
    case ComponentKind::RadioButton:
      return MakeButtonPeer(*this, static_cast<Control&>(component));
    case ComponentKind::Edit:
    case ComponentKind::SpinEdit:
      return MakeEditPeer(*this, static_cast<Control&>(component));
    case ComponentKind::Timer:
      return MakeTimerPeer(*this, component);
    case ComponentKind::TrayIcon:
      return MakeTrayIconPeer(*this, component);
  }
  return nullptr;
}

namespace {

// A box of OpenModelessMessage stays on the screen when the windows go to the tray: it says
// something the user has not read yet.
constexpr const char* kModelessBoxProperty = "veltraneModelessBox";

bool IsModelessBox(const QWidget* window) {
  return window->property(kModelessBoxProperty).toBool();
}

}  // namespace

void QtApplication::MinimizeWindows() {
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (IsModelessBox(window)) continue;
    if (!window->isVisible() || window->isMinimized()) continue;
    const QWindow* handle = window->windowHandle();
    if (handle == nullptr || handle->isExposed()) {
      window->showMinimized();
    } else {
      MinimizeOnceExposed(window, kExposeWaitSteps);
    }
  }
}

// A window manager that is still taking a new window in passes over a request to minimise it
// ("Start minimized" minimises at the first show): the request waits until the window is on
// the screen, bounded, and is dropped if the windows were brought back meanwhile.
void QtApplication::MinimizeOnceExposed(QWidget* window, int stepsLeft) {
  QPointer<QWidget> guarded(window);
  QTimer::singleShot(kExposeWaitStepMs, window, [this, guarded, stepsLeft] {
    if (guarded == nullptr || !IsMinimized() || TaskbarEntryHidden()) return;
    if (!guarded->isVisible() || guarded->isMinimized()) return;
    const QWindow* handle = guarded->windowHandle();
    if (stepsLeft <= 1 || handle == nullptr || handle->isExposed()) {
      guarded->showMinimized();
    } else {
      MinimizeOnceExposed(guarded, stepsLeft - 1);
    }
  });
}

bool QtApplication::NotificationAreaAvailable() const {
  return trayAvailable_ ? trayAvailable_() : QSystemTrayIcon::isSystemTrayAvailable();
}

void QtApplication::HideWindows() {
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (!window->isVisible() || IsModelessBox(window)) continue;
    window->hide();
    window->setProperty("veltraneHidden", true);
  }
}

void QtApplication::RestoreWindows(Form* active) {
  QWidget* focus = active != nullptr ? WidgetOf(*active) : nullptr;
  for (QWidget* window : QApplication::topLevelWidgets()) {
    const bool hiddenByUs = window->property("veltraneHidden").toBool();
    if (!hiddenByUs && !window->isMinimized()) continue;
    window->setProperty("veltraneHidden", QVariant());
    // The window manager's report on a window that was iconified and then withdrawn may have
    // put Qt's state back to normal while the window still carries the iconic start hint of
    // the minimise (so it goes, when the window was never mapped before). A plain show would
    // then map it iconic and it would never be seen. Going through minimised makes Qt write
    // the hint afresh when the state comes back to normal.
    if (hiddenByUs && !window->isMinimized()) window->setWindowState(Qt::WindowMinimized);
    window->showNormal();
  }
  if (focus != nullptr && focus->isVisible()) focus->activateWindow();
}

void QtApplication::ActivateWindow(Form& form) {
  QWidget* window = WidgetOf(form);
  if (window == nullptr || !window->isVisible() || !window->isEnabled()) return;
  window->raise();
  window->activateWindow();
  // A Wayland compositor decides itself whether a window may take the focus, and without a
  // token from a user's action it mostly refuses; the urgency hint at least marks the window
  // in the taskbar where Qt passes it on. Qt asks for an activation token only after input
  // has reached the program, so a countdown that starts while the user works elsewhere asks
  // for nothing. A window mapped afresh is one that compositors (sway, weston) put in front
  // and focus: a window already on the screen and not active is unmapped and mapped again.
  // One just shown (back from the tray) is left alone: the click there brought a token.
  if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
    QApplication::alert(window);
    const QWindow* handle = window->windowHandle();
    if (handle != nullptr && handle->isExposed() && !window->isActiveWindow()) {
      window->hide();
      window->show();
    }
  }
}

void QtApplication::UpdateWindow(Form& form) {
  if (QWidget* window = WidgetOf(form)) {
    QCoreApplication::sendPostedEvents(window, QEvent::UpdateRequest);
  }
}

bool QtApplication::RunLoop() {
  // Queued behind the first activation: an end asked for earlier is seen at the first turn.
  QTimer::singleShot(0, qApp, [this] {
    if (Terminated()) QCoreApplication::exit(0);
  });
  QApplication::exec();
  return true;
}

void QtApplication::StopLoop() {
  QCoreApplication::exit(0);
}

void QtApplication::ModalStarting(Form& form) {
  if (QWidget* window = WidgetOf(form)) window->setWindowModality(Qt::ApplicationModal);
}

bool QtApplication::RunModalLoop(Form& form) {
  QEventLoop loop;
  modalLoops_.push_back({&form, &loop});
  loop.exec(QEventLoop::DialogExec);
  std::erase_if(modalLoops_, [&loop](const ModalLoop& entry) { return entry.loop == &loop; });
  return true;
}

void QtApplication::ModalEnded(Form& form) {
  for (const ModalLoop& entry : modalLoops_) {
    if (entry.form == &form) entry.loop->exit(0);
  }
  // The form is hidden right after this, and its peer clears the modality then: Qt unblocks
  // the other windows only when a window that is still modal hides.
}

void QtApplication::ShowHintChanged() {
  static_cast<HintFilter*>(hintFilter_.get())->SetShowHint(ShowHint());
}

bool QtApplication::HelpFileExists(const std::string& path) const {
  return QFileInfo(ToQString(path)).isFile();
}

void QtApplication::ShowHelpFile(Form& owner, const std::string& path) {
  QWidget* window = WidgetOf(owner);
  auto* viewer = window != nullptr ? window->findChild<HelpViewer*>() : nullptr;
  if (viewer == nullptr) viewer = new HelpViewer(window);
  viewer->ShowFile(ToQString(path));
}

void QtApplication::Beep() {
  if (beepHook_) {
    beepHook_();
  } else {
    QApplication::beep();
  }
}

void QtApplication::ShowMessage(const std::string& text, const std::string& caption,
                                MessageIcon icon) {
  QWidget* parent = QApplication::activeWindow();
  QMessageBox box(ToQtIcon(icon), ToQString(caption), ToQString(text), QMessageBox::Ok, parent);
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

void QtApplication::OpenModelessMessage(const std::string& text, const std::string& caption,
                                        MessageIcon icon) {
  // No parent: the box stays up on its own while the main window sits in the tray.
  auto* box = new QMessageBox(ToQtIcon(icon), ToQString(caption), ToQString(text), QMessageBox::Ok);
  box->setTextFormat(Qt::PlainText);
  box->setWindowModality(Qt::NonModal);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setProperty(kModelessBoxProperty, true);
  QObject::connect(box, &QDialog::finished, box, [this, text] { ModelessMessageClosed(text); });
  modelessBoxes_.emplace_back(box);
  box->show();
}

void QtApplication::CloseModelessMessages() {
  for (const QPointer<QMessageBox>& box : modelessBoxes_) delete box.data();
  modelessBoxes_.clear();
}

void QtApplication::NoticeChannelChanged(NoticeChannel* channel) {
  noticeWatch_.reset();
  if (channel == nullptr || channel->EventDescriptor() < 0) return;
  noticeWatch_ =
      std::make_unique<QSocketNotifier>(channel->EventDescriptor(), QSocketNotifier::Read);
  QObject::connect(noticeWatch_.get(), &QSocketNotifier::activated,
                   [channel] { channel->ProcessEvents(); });
}

}  // namespace veltrane::widgets
