#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProxyStyle>
#include <QSpinBox>
#include <QValidator>
#include <QWheelEvent>

#include "widgets/edit.h"
#include "widgets/qt/qt_application.h"
#include "widgets/qt/qt_convert.h"
#include "widgets/qt/qt_peer.h"
#include "widgets/spin_edit.h"

namespace veltrane::widgets {

namespace {

// QLineEdit's own maximum also cuts what the program sets; this limit only refuses typing
// that would make the text longer than the maximum. The Edit holds the text as it was before
// the change (the line edit already holds the new one while it asks).
class TypedLengthValidator final : public QValidator {
 public:
  TypedLengthValidator(Edit& edit, QObject* parent) : QValidator(parent), edit_(edit) {}

  State validate(QString& input, int&) const override {
    const auto limit = static_cast<qsizetype>(edit_.MaxLength());
    if (limit == 0 || input.size() <= limit || input.size() <= ToQString(edit_.Text()).size()) {
      return Acceptable;
    }
    return Invalid;
  }

 private:
  Edit& edit_;
};

// The style's password character is replaced by the edit's own.
class PasswordCharStyle final : public QProxyStyle {
 public:
  explicit PasswordCharStyle(const char& passwordChar) : passwordChar_(passwordChar) {}

  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returned) const override {
    if (hint == SH_LineEdit_PasswordCharacter && passwordChar_ != '\0') {
      return static_cast<unsigned char>(passwordChar_);
    }
    return QProxyStyle::styleHint(hint, option, widget, returned);
  }

 private:
  const char& passwordChar_;
};

void SetBase(QWidget& widget, Color color) {
  QPalette palette = widget.palette();
  SetEnabledColor(palette, QPalette::Base, ToQColor(color));
  widget.setPalette(palette);
}

class EditPeer final : public QtControlPeer {
 public:
  EditPeer(QtApplication& app, Edit& edit) : QtControlPeer(app, edit), edit_(edit) {
    auto* line = new QLineEdit(ParentWidget());
    line->setMaxLength(32767);
    line->setValidator(new TypedLengthValidator(edit, line));
    QObject::connect(line, &QLineEdit::textEdited, line, [this](const QString& text) {
      app_.Dispatch([this, text] { edit_.userSetText(FromQString(text)); });
    });
    Init(line);
  }

  ~EditPeer() override {
    if (widget_ != nullptr) widget_->setStyle(nullptr);
  }

 private:
  void ApplyOwn(Property what) override {
    auto* line = static_cast<QLineEdit*>(widget_.data());
    switch (what) {
      case Property::Text:
        // Typing has already put the text there; setting it again would move the cursor.
        if (line->text() != ToQString(edit_.Text())) line->setText(ToQString(edit_.Text()));
        break;
      case Property::PasswordChar:
        passwordChar_ = edit_.PasswordChar();
        if (passwordChar_ != '\0' && style_ == nullptr) {
          style_ = std::make_unique<PasswordCharStyle>(passwordChar_);
          line->setStyle(style_.get());
        }
        line->setEchoMode(passwordChar_ != '\0' ? QLineEdit::Password : QLineEdit::Normal);
        line->update();
        break;
      case Property::Color:
        SetBase(*line, edit_.GetColor());
        break;
      default:
        break;
    }
  }

  Edit& edit_;
  char passwordChar_ = '\0';
  std::unique_ptr<PasswordCharStyle> style_;
};

// Arrows, the Up and Down keys and the mouse wheel step by 1, Page Up and Page Down by 10,
// Home and End go to the ends of the range; every typed character, Delete and Backspace are
// refused with a beep, as are cutting and pasting (from the keys or X11's selection at a
// middle click).
class SpinWidget final : public QSpinBox {
 public:
  SpinWidget(QtApplication& app, SpinEdit& spin, QWidget* parent)
      : QSpinBox(parent), app_(app), spin_(spin) {
    setWrapping(false);
    setContextMenuPolicy(Qt::NoContextMenu);
    lineEdit()->installEventFilter(this);
    connect(this, &QSpinBox::textChanged, this, [this](const QString& text) {
      if (applying_) return;
      app_.Dispatch([this, text] { spin_.userSetText(FromQString(text)); });
    });
  }

  // A change from the program: not reported back.
  void Show(const SpinEdit& spin) {
    applying_ = true;
    setRange(spin.MinValue(), spin.MaxValue());
    if (lineEdit()->text() != ToQString(spin.Text())) {
      setValue(spin.Value());
      if (lineEdit()->text() != ToQString(spin.Text())) lineEdit()->setText(ToQString(spin.Text()));
    }
    applying_ = false;
  }

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    switch (event->key()) {
      case Qt::Key_Up:
      case Qt::Key_Down:
      case Qt::Key_Left:
      case Qt::Key_Right:
      case Qt::Key_Tab:
      case Qt::Key_Backtab:
      case Qt::Key_Escape:
        QSpinBox::keyPressEvent(event);
        return;
      case Qt::Key_PageUp:
        StepFromKey(event, [this] { spin_.userPageUp(); });
        return;
      case Qt::Key_PageDown:
        StepFromKey(event, [this] { spin_.userPageDown(); });
        return;
      case Qt::Key_Home:
        StepFromKey(event, [this] { spin_.userGoToMinimum(); });
        return;
      case Qt::Key_End:
        StepFromKey(event, [this] { spin_.userGoToMaximum(); });
        return;
      case Qt::Key_Delete:
        event->accept();
        app_.Beep();
        return;
      default:
        break;
    }
    if (event == QKeySequence::Paste || event == QKeySequence::Cut) {
      event->accept();
      return;
    }
    const QString text = event->text();
    const bool typed =
        !text.isEmpty() && (text.front() >= QLatin1Char(' ') || text.front() == QLatin1Char('\b') ||
                            text.front() == QLatin1Char('\r'));
    if (typed || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
        event->key() == Qt::Key_Backspace) {
      event->accept();
      if (!spin_.userTypeChar(text.isEmpty() ? '\0' : static_cast<char>(text.front().unicode()))) {
        app_.Beep();
      }
      return;
    }
    QSpinBox::keyPressEvent(event);
  }

  // The step is the SpinEdit's, which shows its new value here as any change from the program.
  template <typename Step>
  void StepFromKey(QKeyEvent* event, Step step) {
    event->accept();
    if (isReadOnly() || !isEnabled()) return;
    app_.Dispatch(step);
  }

  void focusInEvent(QFocusEvent* event) override {
    QSpinBox::focusInEvent(event);
    if (!spin_.AutoSelect()) lineEdit()->deselect();
  }

  // Qt steps by 10 while Ctrl is held; the layout knows steps of 1 only.
  void wheelEvent(QWheelEvent* event) override {
    QWheelEvent plain(event->position(), event->globalPosition(), event->pixelDelta(),
                      event->angleDelta(), event->buttons(), Qt::NoModifier, event->phase(),
                      event->inverted(), event->source(), event->pointingDevice());
    QSpinBox::wheelEvent(&plain);
    event->setAccepted(plain.isAccepted());
  }

  // The line edit inside pastes the X11 selection at a middle click. (Qt keeps drops out of a
  // spin box's line edit already.)
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == lineEdit() &&
        (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease ||
         event->type() == QEvent::MouseButtonDblClick) &&
        static_cast<QMouseEvent*>(event)->button() == Qt::MiddleButton) {
      event->accept();
      return true;
    }
    return QSpinBox::eventFilter(watched, event);
  }

 private:
  QtApplication& app_;
  SpinEdit& spin_;
  bool applying_ = false;
};

class SpinEditPeer final : public QtControlPeer {
 public:
  SpinEditPeer(QtApplication& app, SpinEdit& spin) : QtControlPeer(app, spin), spin_(spin) {
    Init(new SpinWidget(app, spin, ParentWidget()));
  }

 private:
  void ApplyOwn(Property what) override {
    auto* widget = static_cast<SpinWidget*>(widget_.data());
    if (what == Property::Value || what == Property::Range) {
      widget->Show(spin_);
    } else if (what == Property::Color) {
      SetBase(*widget, spin_.GetColor());
    }
  }

  SpinEdit& spin_;
};

}  // namespace

std::unique_ptr<Peer> MakeEditPeer(QtApplication& app, Control& control) {
  switch (control.Kind()) {
    case ComponentKind::Edit:
      return std::make_unique<EditPeer>(app, static_cast<Edit&>(control));
    case ComponentKind::SpinEdit:
      return std::make_unique<SpinEditPeer>(app, static_cast<SpinEdit&>(control));
    default:
      return nullptr;
  }
}

}  // namespace veltrane::widgets
