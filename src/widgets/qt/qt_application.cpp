#include "widgets/qt/qt_application.h"

#include <QApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QMessageBox>
#include <QSessionManager>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>

#include "widgets/form.h"
#include "widgets/qt/font_loader.h"
#include "widgets/qt/help_viewer.h"
#include "widgets/qt/hint_filter.h"
#include "widgets/qt/qt_convert.h"
#include "widgets/qt/qt_peer.h"
#include "widgets/qt/signal_bridge.h"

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

}  // namespace

QtApplication::QtApplication(int& argc, char** argv) {
  if (QApplication::instance() == nullptr) ownApp_ = std::make_unique<QApplication>(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  msSansSerif_ = FromQString(widgets::MsSansSerifFamily());
  msSansSerifStandIn_ = FromQString(widgets::MsSansSerifStandInFamily());
  QFont font = ToQFont(Font{}, ToQString(msSansSerif_), ToQString(msSansSerifStandIn_));
  QApplication::setFont(font);

  auto filter = std::make_unique<HintFilter>();
  qApp->installEventFilter(filter.get());
  hintFilter_ = std::move(filter);

  signals_ = std::make_unique<SignalBridge>([this](int) { closeMainForm(); });

  sessionHook_ = std::make_unique<QObject>();
  QObject::connect(qApp, &QGuiApplication::commitDataRequest, sessionHook_.get(),
                   [this](QSessionManager& manager) {
                     bool allowed = true;
                     if (MainForm() != nullptr) {
                       Dispatch([this, &allowed] { allowed = MainForm()->CloseQuery(); });
                     }
                     if (!allowed && manager.allowsInteraction()) manager.cancel();
                   });
}

QtApplication::~QtApplication() {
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

void QtApplication::formShown(Form& form) {
  lastActive_ = &form;
}

void QtApplication::formActivated(Form& form) {
  lastActive_ = &form;
}

void QtApplication::formHidden(Form& form) {
  if (lastActive_ == &form) lastActive_ = modal_.empty() ? MainForm() : modal_.back().form;
}

void QtApplication::closeMainForm() {
  if (MainForm() == nullptr) {
    Terminate();
    return;
  }
  Dispatch([this] { MainForm()->Close(); });
}

void QtApplication::Minimize() {
  if (minimized_) return;
  minimized_ = true;
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (window->isVisible() && !window->isMinimized()) window->showMinimized();
  }
}

void QtApplication::HideTaskbarEntry() {
  if (taskbarHidden_ || !minimized_) return;
  // Without a notification area no tray icon could bring a hidden window back: the window then
  // stays minimised with its taskbar entry, as on any desktop without a tray.
  const bool trayAvailable =
      trayAvailable_ ? trayAvailable_() : QSystemTrayIcon::isSystemTrayAvailable();
  if (!trayAvailable) return;
  taskbarHidden_ = true;
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (!window->isVisible()) continue;
    window->hide();
    window->setProperty("veltraneHidden", true);
  }
}

void QtApplication::Restore() {
  if (!minimized_) return;
  minimized_ = false;
  taskbarHidden_ = false;
  QWidget* active = lastActive_ != nullptr ? WidgetOf(*lastActive_) : nullptr;
  for (QWidget* window : QApplication::topLevelWidgets()) {
    const bool hiddenByUs = window->property("veltraneHidden").toBool();
    if (!hiddenByUs && !window->isMinimized()) continue;
    window->setProperty("veltraneHidden", QVariant());
    window->showNormal();
  }
  if (active != nullptr) active->activateWindow();
}

void QtApplication::BringToFront() {
  Form* form = lastActive_ != nullptr ? lastActive_ : MainForm();
  QWidget* window = form != nullptr ? WidgetOf(*form) : nullptr;
  if (window == nullptr || !window->isVisible() || !window->isEnabled()) return;
  window->raise();
  window->activateWindow();
}

void QtApplication::SetForegroundWindow(Form& form) {
  if (QWidget* window = WidgetOf(form); window != nullptr && window->isVisible()) {
    window->raise();
    window->activateWindow();
  }
}

void QtApplication::UpdateWindow(Form& form) {
  if (QWidget* window = WidgetOf(form)) {
    QCoreApplication::sendPostedEvents(window, QEvent::UpdateRequest);
  }
}

void QtApplication::Run(Form& mainForm) {
  SetMainForm(mainForm);
  mainForm.Show();
  // Queued behind the first activation: an end asked for earlier is seen at the first turn.
  QTimer::singleShot(0, qApp, [this] {
    if (Terminated()) QCoreApplication::exit(0);
  });
  QApplication::exec();
  if (!Terminated()) Terminate();
}

void QtApplication::ShowModal(Form& form) {
  if (Terminated()) return;
  QWidget* window = WidgetOf(form);
  form.SetModal(true);
  if (window != nullptr) window->setWindowModality(Qt::ApplicationModal);
  QEventLoop loop;
  modal_.push_back({&form, &loop});
  form.Show();
  if (form.IsModal()) loop.exec(QEventLoop::DialogExec);
  std::erase_if(modal_, [&loop](const ModalLoop& entry) { return entry.loop == &loop; });
  if (form.IsModal()) {
    form.SetModal(false);
    form.Hide();
  }
  if (window != nullptr) window->setWindowModality(Qt::NonModal);
  lastActive_ = modal_.empty() ? MainForm() : modal_.back().form;
}

void QtApplication::EndModal(Form& form) {
  form.SetModal(false);
  for (const ModalLoop& entry : modal_) {
    if (entry.form == &form) entry.loop->exit(0);
  }
}

void QtApplication::TerminateRequested() {
  for (const ModalLoop& entry : modal_) {
    entry.form->SetModal(false);
    entry.loop->exit(0);
  }
  QCoreApplication::exit(0);
}

void QtApplication::ShowHintChanged() {
  static_cast<HintFilter*>(hintFilter_.get())->SetShowHint(ShowHint());
}

void QtApplication::ShowHelp(Form& owner, const std::string& path) {
  const QString file = ToQString(path);
  if (!QFileInfo(file).isFile()) {
    MessageBox("Cannot find the help file " + path + ".", Title(), MessageIcon::Warning);
    return;
  }
  QWidget* window = WidgetOf(owner);
  auto* viewer = window != nullptr ? window->findChild<HelpViewer*>() : nullptr;
  if (viewer == nullptr) viewer = new HelpViewer(window);
  viewer->ShowFile(file);
}

void QtApplication::Beep() {
  if (beepHook_) {
    beepHook_();
  } else {
    QApplication::beep();
  }
}

void QtApplication::MessageBox(const std::string& text, const std::string& caption,
                               MessageIcon icon) {
  QWidget* parent = QApplication::activeWindow();
  QMessageBox box(ToQtIcon(icon), ToQString(caption), ToQString(text), QMessageBox::Ok, parent);
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

}  // namespace veltrane::widgets
