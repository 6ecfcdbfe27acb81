#include <functional>

#include <QCheckBox>
#include <QEvent>
#include <QKeyEvent>
#include <QRadioButton>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QToolButton>

#include "widgets/check_box.h"
#include "widgets/qt/qt_application.h"
#include "widgets/qt/qt_convert.h"
#include "widgets/qt/qt_peer.h"
#include "widgets/radio_button.h"
#include "widgets/speed_button.h"

namespace veltrane::widgets {

namespace {

// A flat button whose latch belongs to the SpeedButton: a mouse click only reports itself,
// and the accelerator clicks as the program does (the latch stays). Reached with Tab, Space
// and Enter click it as the mouse does.
class SpeedButtonWidget final : public QToolButton {
 public:
  SpeedButtonWidget(QtApplication& app, SpeedButton& button, QWidget* parent)
      : QToolButton(parent), app_(app), button_(button) {
    setAutoRaise(true);
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QToolButton::clicked, this,
            [this] { app_.Dispatch([this] { button_.userClick(); }); });
  }

 protected:
  void nextCheckState() override {}

  bool event(QEvent* event) override {
    if (event->type() == QEvent::Shortcut) {
      if (isEnabled()) app_.Dispatch([this] { button_.Click(); });
      return true;
    }
    return QToolButton::event(event);
  }

  void keyPressEvent(QKeyEvent* event) override {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
      event->accept();
      if (!event->isAutoRepeat()) click();
      return;
    }
    QToolButton::keyPressEvent(event);
  }

  // The style draws only the flat panel; glyph and caption are centred together, four pixels
  // apart, and a caption wider than the button is clipped at its edges, never shortened with
  // an ellipsis ("&Abort!" in its large font must stay readable).
  void paintEvent(QPaintEvent*) override {
    QStylePainter painter(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    const QString caption = option.text;
    option.text.clear();
    option.icon = QIcon();
    option.state &= ~QStyle::State_HasFocus;
    painter.drawComplexControl(QStyle::CC_ToolButton, option);
    // The flat panel alone shows nothing of the focus; a lamp reached with Tab must.
    if (hasFocus()) {
      QStyleOptionFocusRect focus;
      focus.initFrom(this);
      focus.rect = rect().adjusted(2, 2, -2, -2);
      focus.backgroundColor = palette().color(QPalette::Button);
      painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }

    const bool pressed = option.state & (QStyle::State_Sunken | QStyle::State_On);
    // While the mouse holds the button down, a glyph with a pressed picture shows it.
    const bool held =
        isDown() && isEnabled() && !icon().availableSizes(QIcon::Selected, QIcon::Off).isEmpty();
    const QIcon::Mode mode = !isEnabled() ? QIcon::Disabled
                             : held       ? QIcon::Selected
                                          : QIcon::Normal;
    const QIcon::State state = isChecked() && !held ? QIcon::On : QIcon::Off;
    const QPixmap glyph = icon().isNull() ? QPixmap() : icon().pixmap(iconSize(), mode, state);
    const int glyphWidth = glyph.isNull() ? 0 : iconSize().width();
    const QString plain = WithoutAcceleratorMarks(caption);
    const int textWidth = caption.isEmpty() ? 0 : fontMetrics().horizontalAdvance(plain);
    const int spacing = glyphWidth > 0 && textWidth > 0 ? 4 : 0;
    const int total = glyphWidth + spacing + textWidth;
    const int shift = pressed ? 1 : 0;
    int x = (width() - total) / 2 + shift;
    const QRect area = rect().translated(0, shift);
    const bool glyphFirst = layoutDirection() != Qt::RightToLeft;

    const auto drawGlyph = [&] {
      if (glyphWidth == 0) return;
      painter.drawPixmap(x, area.top() + (height() - iconSize().height()) / 2, glyph);
      x += glyphWidth + spacing;
    };
    const auto drawCaption = [&] {
      if (textWidth == 0) return;
      const QRect box(x, area.top(), textWidth, height());
      style()->drawItemText(
          &painter, box,
          Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter | Qt::TextShowMnemonic, palette(),
          isEnabled(), caption, QPalette::ButtonText);
      x += textWidth + spacing;
    };
    if (glyphFirst) {
      drawGlyph();
      drawCaption();
    } else {
      drawCaption();
      drawGlyph();
    }
  }

 private:
  QtApplication& app_;
  SpeedButton& button_;
};

class SpeedButtonPeer final : public QtControlPeer {
 public:
  SpeedButtonPeer(QtApplication& app, SpeedButton& button)
      : QtControlPeer(app, button), button_(button) {
    Init(new SpeedButtonWidget(app, button, ParentWidget()));
  }

 private:
  void ApplyOwn(Property what) override {
    auto* button = static_cast<QToolButton*>(widget_.data());
    switch (what) {
      case Property::Caption:
        button->setText(ToQString(button_.Caption()));
        ApplyStyle(*button);
        break;
      case Property::Glyph:
        button->setIcon(ToQIcon(button_.GetGlyph()));
        if (!button_.GetGlyph().Empty()) {
          const Bitmap& up = button_.GetGlyph().pictures.front();
          button->setIconSize(QSize(up.width, up.height));
        }
        ApplyStyle(*button);
        break;
      case Property::Layout:
        button->setLayoutDirection(button_.Layout() == GlyphLayout::Right ? Qt::RightToLeft
                                                                          : Qt::LeftToRight);
        break;
      case Property::Down:
        button->setCheckable(button_.GroupIndex() != 0);
        button->setChecked(button_.Down());
        break;
      default:
        break;
    }
  }

  void ApplyStyle(QToolButton& button) {
    const bool text = !button_.Caption().empty();
    const bool icon = !button_.GetGlyph().Empty();
    button.setToolButtonStyle(text && icon ? Qt::ToolButtonTextBesideIcon
                              : icon       ? Qt::ToolButtonIconOnly
                                           : Qt::ToolButtonTextOnly);
  }

  SpeedButton& button_;
};

// Qt's own accelerator moves the focus first and clicks a tenth of a second later: a screen
// reader announces the focused control with the state it had before. Here the click comes
// first, so the focus brings the new state.
template <typename Base>
class ClickFirstWidget : public Base {
 public:
  ClickFirstWidget(QtApplication& app, std::function<void()> click, QWidget* parent)
      : Base(parent), app_(app), click_(std::move(click)) {}

 protected:
  bool event(QEvent* event) override {
    if (event->type() != QEvent::Shortcut) return Base::event(event);
    if (!this->isEnabled()) return true;
    app_.Dispatch(click_);
    if (this->isEnabled() && this->focusPolicy() != Qt::NoFocus) {
      this->setFocus(Qt::ShortcutFocusReason);
    }
    return true;
  }

 private:
  QtApplication& app_;
  std::function<void()> click_;
};

class CheckBoxPeer final : public QtControlPeer {
 public:
  CheckBoxPeer(QtApplication& app, CheckBox& box) : QtControlPeer(app, box), box_(box) {
    auto* widget = new ClickFirstWidget<QCheckBox>(
        app, [this] { box_.userClick(); }, ParentWidget());
    QObject::connect(widget, &QCheckBox::clicked, widget,
                     [this] { app_.Dispatch([this] { box_.userClick(); }); });
    Init(widget);
  }

 private:
  void ApplyOwn(Property what) override {
    auto* box = static_cast<QCheckBox*>(widget_.data());
    if (what == Property::Caption) {
      box->setText(ToQString(box_.Caption()));
    } else if (what == Property::Checked) {
      box->setChecked(box_.Checked());
    }
  }

  CheckBox& box_;
};

// A radio button that leaves selection to the RadioButton: a click selects, never clears.
class RadioButtonWidget final : public ClickFirstWidget<QRadioButton> {
 public:
  RadioButtonWidget(QtApplication& app, RadioButton& button, QWidget* parent)
      : ClickFirstWidget<QRadioButton>(
            app, [&button] { button.userClick(); }, parent) {
    setAutoExclusive(false);
  }

  // The arrows select the next or previous button of the group, round its end, as in a
  // dialog: Qt moves among buttons only when they exclude each other themselves.
  void keyPressEvent(QKeyEvent* event) override {
    int step = 0;
    switch (event->key()) {
      case Qt::Key_Up:
      case Qt::Key_Left:
        step = -1;
        break;
      case Qt::Key_Down:
      case Qt::Key_Right:
        step = 1;
        break;
      default:
        ClickFirstWidget<QRadioButton>::keyPressEvent(event);
        return;
    }
    event->accept();
    QList<QRadioButton*> group;
    for (QObject* sibling : parentWidget()->children()) {
      auto* radio = qobject_cast<QRadioButton*>(sibling);
      if (radio != nullptr && (radio == this || (radio->isEnabled() && radio->isVisible()))) {
        group.push_back(radio);
      }
    }
    const auto here = group.indexOf(this);
    if (group.size() < 2 || here < 0) return;
    QRadioButton* next = group[(here + step + group.size()) % group.size()];
    next->click();
    next->setFocus(Qt::TabFocusReason);
  }

 protected:
  void nextCheckState() override {}
};

class RadioButtonPeer final : public QtControlPeer {
 public:
  RadioButtonPeer(QtApplication& app, RadioButton& button)
      : QtControlPeer(app, button), button_(button) {
    auto* widget = new RadioButtonWidget(app, button, ParentWidget());
    QObject::connect(widget, &QRadioButton::clicked, widget,
                     [this] { app_.Dispatch([this] { button_.userClick(); }); });
    Init(widget);
  }

 private:
  void ApplyOwn(Property what) override {
    auto* button = static_cast<QRadioButton*>(widget_.data());
    if (what == Property::Caption) {
      button->setText(ToQString(button_.Caption()));
    } else if (what == Property::Checked) {
      button->setChecked(button_.Checked());
      button->setFocusPolicy(FocusPolicy());
    }
  }

  RadioButton& button_;
};

}  // namespace

std::unique_ptr<Peer> MakeButtonPeer(QtApplication& app, Control& control) {
  switch (control.Kind()) {
    case ComponentKind::SpeedButton:
      return std::make_unique<SpeedButtonPeer>(app, static_cast<SpeedButton&>(control));
    case ComponentKind::CheckBox:
      return std::make_unique<CheckBoxPeer>(app, static_cast<CheckBox&>(control));
    case ComponentKind::RadioButton:
      return std::make_unique<RadioButtonPeer>(app, static_cast<RadioButton&>(control));
    default:
      return nullptr;
  }
}

}  // namespace veltrane::widgets
