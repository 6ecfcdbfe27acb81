#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QTimer>

#include "widgets/form.h"
#include "widgets/qt/fixed_frame_guard.h"
#include "widgets/qt/qt_application.h"
#include "widgets/qt/qt_convert.h"
#include "widgets/qt/qt_peer.h"
#include "widgets/qt/spoken_announcement.h"

namespace veltrane::widgets {

namespace {

// The real window of a form: the close box asks the form, the first show posts the first
// activation, activations are reported for BringToFront, and a restore that the window
// manager makes (from the taskbar entry) is reported, so the application's minimised state
// follows the windows.
class FormWidget final : public QWidget {
 public:
  FormWidget(QtApplication& app, Form& form) : app_(app), form_(form) {
    setAttribute(Qt::WA_QuitOnClose, false);
  }

 protected:
  // Enter, Esc and F1 that no control took for itself press the form's buttons for them.
  void keyPressEvent(QKeyEvent* event) override {
    const int key = event->key();
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (plain && (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter ||
                  key == Qt::Key_F1)) {
      const DialogKey which = key == Qt::Key_Escape ? DialogKey::Escape
                              : key == Qt::Key_F1   ? DialogKey::Help
                                                    : DialogKey::Enter;
      if (form_.DialogKeyTarget(which) != nullptr) {
        event->accept();
        app_.Dispatch([this, which] { form_.PressDialogKey(which); });
        return;
      }
    }
    QWidget::keyPressEvent(event);
  }

  void closeEvent(QCloseEvent* event) override {
    event->ignore();
    if (!form_.Visible()) return;
    app_.Dispatch([this] { form_.Close(); });
  }

  void showEvent(QShowEvent* event) override {
    QWidget::showEvent(event);
    if (form_.Activated()) return;
    QTimer::singleShot(0, this, [this] {
      if (!form_.Activated()) app_.Dispatch([this] { form_.FirstActivation(); });
    });
  }

  void changeEvent(QEvent* event) override {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) app_.FormActivated(form_);
    if (event->type() == QEvent::WindowStateChange && isVisible() && !isMinimized() &&
        app_.IsMinimized()) {
      app_.RestoredFromOutside();
    }
  }

 private:
  QtApplication& app_;
  Form& form_;
};

class FormPeer final : public QtControlPeer {
 public:
  FormPeer(QtApplication& app, Form& form) : QtControlPeer(app, form), form_(form) {
    Init(new FormWidget(app, form));
  }

 private:
  void Apply(Property what) override {
    if (widget_ == nullptr) return;
    switch (what) {
      case Property::Place:
        widget_->setFixedSize(form_.ClientWidth(), form_.ClientHeight());
        break;
      case Property::Visible:
        if (form_.Visible()) {
          Show();
        } else {
          widget_->hide();
          // Cleared before the hide, the modality would leave the other windows blocked for
          // good: Qt lifts the block only when a modal window hides.
          if (widget_->windowModality() != Qt::NonModal) {
            widget_->setWindowModality(Qt::NonModal);
          }
          app_.FormHidden(form_);
        }
        break;
      default:
        QtControlPeer::Apply(what);
        break;
    }
  }

  void ApplyOwn(Property what) override {
    switch (what) {
      case Property::Caption:
        widget_->setWindowTitle(ToQString(form_.Caption()));
        break;
      case Property::Color: {
        QPalette palette = widget_->palette();
        palette.setColor(QPalette::Window, ToQColor(form_.GetColor()));
        widget_->setPalette(palette);
        widget_->setAutoFillBackground(true);
        break;
      }
      case Property::BorderStyle: {
        // Both frames are fixed, with the system menu and the close box only.
        const Qt::WindowFlags type =
            form_.GetBorderStyle() == BorderStyle::Dialog ? Qt::Dialog : Qt::Window;
        const bool visible = widget_->isVisible();
        widget_->setWindowFlags(type | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
        if (visible) widget_->show();
        break;
      }
      case Property::Icon:
        widget_->setWindowIcon(ToQIcon(form_.GetIcon()));
        break;
      case Property::Announcement:
        // After the focus moves that the same change may cause (a countdown's lock): a reader
        // speaks the newest event and cuts the one before.
        QTimer::singleShot(0, widget_, [window = widget_, text = ToQString(form_.Announcement())] {
          if (window != nullptr) AnnounceInWindow(*window, text);
        });
        break;
      case Property::ActiveControl:
        if (form_.ActiveControl() != nullptr) {
          if (QWidget* focus = QtApplication::WidgetOf(*form_.ActiveControl())) focus->setFocus();
        }
        break;
      default:
        break;
    }
  }

  // Every show centres the window, so a dialog that the user moved comes back centred; the
  // main form shows once (coming back from the tray restores it, it does not show it again).
  void Show() {
    if (!shownBefore_) {
      shownBefore_ = true;
      RebuildTabChain(form_);
    }
    Centre();
    widget_->show();
    FixedFrameGuard::Watch(*widget_);
    // The frame is known only once the window is shown.
    Centre();
    if (form_.ActiveControl() != nullptr) ApplyOwn(Property::ActiveControl);
    app_.FormShown(form_);
  }

  void Centre() {
    const QScreen* screen = widget_->screen();
    if (screen == nullptr) return;
    QRect frame = widget_->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    widget_->move(frame.topLeft());
  }

  Form& form_;
  bool shownBefore_ = false;
};

}  // namespace

std::unique_ptr<Peer> MakeFormPeer(QtApplication& app, Form& form) {
  return std::make_unique<FormPeer>(app, form);
}

}  // namespace veltrane::widgets
