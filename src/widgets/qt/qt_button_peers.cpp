#include <QCheckBox>
#include <QEvent>
#include <QRadioButton>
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

  Qt::FocusPolicy FocusPolicy() const override { return Qt::NoFocus; }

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

  Qt::FocusPolicy FocusPolicy() const override {
    return button_.TabStop() && button_.Checked() ? Qt::StrongFocus : Qt::ClickFocus;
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
