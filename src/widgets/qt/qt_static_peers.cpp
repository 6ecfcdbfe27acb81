/*
 * Gives panels, bevels, group boxes, labels and images their Qt widgets. Each peer creates its
 * widget and hands it to Init; property changes then reach ApplyOwn, which reads the current value
 * from the control and pushes it into the widget. Nothing is reported back from widget to control
 * here, and ApplyOwn ignores a property it does not name. Panels and bevels share one self-painted
 * widget, while the group box keeps the style's drawing and only splits it up.
 */
#include <qdrawutil.h>
#include <QGroupBox>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QStyleOptionGroupBox>
#include <QStylePainter>

#include "widgets/bevel.h"
#include "widgets/group_box.h"
#include "widgets/image.h"
#include "widgets/label.h"
#include "widgets/panel.h"
#include "widgets/qt/qt_application.h"
#include "widgets/qt/qt_convert.h"
#include "widgets/qt/qt_peer.h"

namespace veltrane::widgets {

namespace {

// A panel or a bevel: an outer and an inner bevel line, each raised, lowered or absent.
class BevelWidget final : public QWidget {
 public:
  explicit BevelWidget(QWidget* parent) : QWidget(parent) {}

  void SetCuts(BevelCut outer, BevelCut inner) {
    outer_ = outer;
    inner_ = inner;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    QRect area = rect();
    // The outer cut is drawn first, then the area shrinks by a pixel on each side for the inner
    // one: 100 by 50 becomes 98 by 48. An absent cut is skipped before the shrinking, so an inner
    // cut alone lies at the widget's edge.
    for (BevelCut cut : {outer_, inner_}) {
      if (cut == BevelCut::None) continue;
      qDrawShadeRect(&painter, area, palette(), cut == BevelCut::Lowered, 1);
      area.adjust(1, 1, -1, -1);
    }
  }

 private:
  BevelCut outer_ = BevelCut::None;
  BevelCut inner_ = BevelCut::None;
};

// Qt's raster engine hands a fill of 96 rows or more to its pool of drawing threads, which then
// stay for half a minute; the style's group-box frame, a pixmap stretched over the whole box, is
// such a fill. Painted in bands of fewer rows, each pixel comes out the same and no thread starts.
class BandedGroupBox final : public QGroupBox {
 public:
  explicit BandedGroupBox(QWidget* parent) : QGroupBox(parent) {}

 protected:
  void paintEvent(QPaintEvent* event) override {
    constexpr int kBandRows = 64;
    QStylePainter painter(this);
    QStyleOptionGroupBox option;
    initStyleOption(&option);
    const QRect area = event->rect();
    // The whole control is drawn once per band and the clip keeps that band's rows. A 150-row area
    // gives bands starting at rows 0, 64 and 128; the last clip reaches past the area, but Qt
    // still confines painting to the event's region.
    for (int top = area.top(); top <= area.bottom(); top += kBandRows) {
      painter.setClipRect(QRect(area.left(), top, area.width(), kBandRows));
      painter.drawComplexControl(QStyle::CC_GroupBox, option);
    }
  }
};

// Sets the colour for every state, disabled included, unlike SetEnabledColor. Auto-fill is needed
// because a plain child widget does not paint its Window colour by itself.
void FillBackground(QWidget& widget, Color color) {
  QPalette palette = widget.palette();
  palette.setColor(QPalette::Window, ToQColor(color));
  widget.setPalette(palette);
  widget.setAutoFillBackground(true);
}

class PanelPeer final : public QtControlPeer {
 public:
  // Init applies the properties at once and so calls ApplyOwn. It therefore belongs in this
  // constructor's body, where the override is in effect and panel_ is already bound.
  PanelPeer(QtApplication& app, Panel& panel) : QtControlPeer(app, panel), panel_(panel) {
    Init(new BevelWidget(ParentWidget()));
  }

 private:
  void ApplyOwn(Property what) override {
    if (what == Property::Bevel) {
      // The cast holds because the constructor gave Init a BevelWidget; a different widget there
      // needs a change here too.
      static_cast<BevelWidget*>(widget_.data())->SetCuts(panel_.BevelOuter(), panel_.BevelInner());
    } else if (what == Property::Color) {
      FillBackground(*widget_, panel_.GetColor());
    }
  }

  Panel& panel_;
};

class BevelPeer final : public QtControlPeer {
 public:
  BevelPeer(QtApplication& app, Bevel& bevel) : QtControlPeer(app, bevel), bevel_(bevel) {
    Init(new BevelWidget(ParentWidget()));
  }

 private:
  void ApplyOwn(Property what) override {
    if (what == Property::Bevel) {
      // A bevel has a single cut, passed as the outer one so that it is drawn at the edge.
      static_cast<BevelWidget*>(widget_.data())->SetCuts(bevel_.Cut(), BevelCut::None);
    }
  }

  Bevel& bevel_;
};

class GroupBoxPeer final : public QtControlPeer {
 public:
  GroupBoxPeer(QtApplication& app, GroupBox& box) : QtControlPeer(app, box), box_(box) {
    Init(new BandedGroupBox(ParentWidget()));
  }

 private:
  void ApplyOwn(Property what) override {
    auto* box = static_cast<QGroupBox*>(widget_.data());
    if (what == Property::Caption) {
      box->setTitle(ToQString(box_.Caption()));
    } else if (what == Property::Color) {
      FillBackground(*box, box_.GetColor());
    }
  }

  GroupBox& box_;
};

class LabelPeer final : public QtControlPeer {
 public:
  LabelPeer(QtApplication& app, Label& label) : QtControlPeer(app, label), label_(label) {
    auto* widget = new QLabel(ParentWidget());
    // Without this QLabel guesses the format, and a caption that looks like HTML would be rendered
    // as rich text.
    widget->setTextFormat(Qt::PlainText);
    Init(widget);
  }

 private:
  void ApplyOwn(Property what) override {
    auto* label = static_cast<QLabel*>(widget_.data());
    if (what == Property::Caption) {
      label->setText(ToQString(label_.Caption()));
    } else if (what == Property::Alignment) {
      // Whatever is neither centred nor right-aligned goes to the left. The top flag replaces
      // QLabel's default of centring vertically.
      const Qt::Alignment across = label_.GetAlignment() == Alignment::Center  ? Qt::AlignHCenter
                                   : label_.GetAlignment() == Alignment::Right ? Qt::AlignRight
                                                                               : Qt::AlignLeft;
      label->setAlignment(across | Qt::AlignTop);
    }
  }

  Label& label_;
};

class ImagePeer final : public QtControlPeer {
 public:
  ImagePeer(QtApplication& app, Image& image) : QtControlPeer(app, image), image_(image) {
    Init(new QLabel(ParentWidget()));
  }

 private:
  void ApplyOwn(Property what) override {
    if (what != Property::Picture) return;
    auto* label = static_cast<QLabel*>(widget_.data());
    // Stretch is read only when the picture is applied. With scaling off, the pixmap keeps its own
    // size within the label.
    label->setScaledContents(image_.Stretch());
    label->setPixmap(QPixmap::fromImage(ToQImage(image_.Picture())));
  }

  Image& image_;
};

}  // namespace

// The kind decides the cast, so it must match the control's real class. Other kinds yield null.
std::unique_ptr<Peer> MakeStaticPeer(QtApplication& app, Control& control) {
  switch (control.Kind()) {
    case ComponentKind::Panel:
      return std::make_unique<PanelPeer>(app, static_cast<Panel&>(control));
    case ComponentKind::Bevel:
      return std::make_unique<BevelPeer>(app, static_cast<Bevel&>(control));
    case ComponentKind::GroupBox:
      return std::make_unique<GroupBoxPeer>(app, static_cast<GroupBox&>(control));
    case ComponentKind::Label:
      return std::make_unique<LabelPeer>(app, static_cast<Label&>(control));
    case ComponentKind::Image:
      return std::make_unique<ImagePeer>(app, static_cast<Image&>(control));
    default:
      return nullptr;
  }
}

}  // namespace veltrane::widgets
