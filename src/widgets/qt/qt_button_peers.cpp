#include <QCheckBox>
#include <QEvent>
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
// and the accelerator clicks as the program does (the latch stays).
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
    painter.drawComplexControl(QStyle::CC_ToolButton, option);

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

class CheckBoxPeer final : public QtControlPeer {
 public:
  CheckBoxPeer(QtApplication& app, CheckBox& box) : QtControlPeer(app, box), box_(box) {
    auto* widget = new QCheckBox(ParentWidget());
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
class RadioButtonWidget final : public QRadioButton {
 public:
  explicit RadioButtonWidget(QWidget* parent) : QRadioButton(parent) { setAutoExclusive(false); }

 protected:
  void nextCheckState() override {}
};

class RadioButtonPeer final : public QtControlPeer {
 public:
  RadioButtonPeer(QtApplication& app, RadioButton& button)
      : QtControlPeer(app, button), button_(button) {
    auto* widget = new RadioButtonWidget(ParentWidget());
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
