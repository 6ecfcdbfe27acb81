/*
 * Keeps a Qt widget in step with its control, for the properties that controls share. A derived
 * peer's constructor makes the widget and passes it to Init, which applies the properties one
 * after another; a later Apply carries over a single one. Apply settles the shared properties
 * itself and hands the rest to the derived peer's ApplyOwn. RebuildTabChain works on a whole form
 * instead, linking the widgets of its controls.
 */
#include <vector>

#include "widgets/container.h"
#include "widgets/form.h"
#include "widgets/qt/accessible_control.h"
#include "widgets/qt/qt_application.h"
#include "widgets/qt/qt_convert.h"
#include "widgets/qt/qt_peer.h"

namespace veltrane::widgets {

QtControlPeer::QtControlPeer(QtApplication& app, Control& control) : app_(app), control_(control) {}

QtControlPeer::~QtControlPeer() {
  delete widget_.data();
}

QWidget* QtControlPeer::ParentWidget() const {
  return control_.Parent() != nullptr ? QtApplication::WidgetOf(*control_.Parent()) : nullptr;
}

// Must run from the derived constructor, once the members that ApplyOwn reads are set: during the
// base constructor the call would not reach the derived override.
void QtControlPeer::Init(QWidget* widget) {
  widget_ = widget;
  switch (control_.Kind()) {
    case ComponentKind::Form:
    case ComponentKind::SpeedButton:
    case ComponentKind::CheckBox:
    case ComponentKind::RadioButton:
    case ComponentKind::Label:
      MarkAccessibleControl(*widget_);
      break;
    default:
      break;
  }
  widget_->setObjectName(ToQString(control_.Name()));
  // Counts on Active being the last Property; one added after it would miss this first pass.
  for (int p = 0; p <= static_cast<int>(Property::Active); ++p) Apply(static_cast<Property>(p));
}

Qt::FocusPolicy QtControlPeer::FocusPolicy() const {
  if (!TakesFocus(control_.Kind())) return Qt::NoFocus;
  // A click on a flat button leaves the focus where it was; only the Tab key brings it there.
  if (control_.Kind() == ComponentKind::SpeedButton) {
    return StopsTab(control_) ? Qt::TabFocus : Qt::NoFocus;
  }
  // Out of the Tab order a control can still take the focus by a click.
  return StopsTab(control_) ? Qt::StrongFocus : Qt::ClickFocus;
}

void QtControlPeer::Apply(Property what) {
  if (widget_ == nullptr) return;
  switch (what) {
    case Property::Place: {
      const Place& place = control_.GetPlace();
      widget_->setGeometry(place.left, place.top, place.width, place.height);
      break;
    }
    case Property::Enabled:
      widget_->setEnabled(control_.Enabled());
      break;
    case Property::Visible:
      widget_->setVisible(control_.Visible());
      break;
    case Property::Hint:
      widget_->setToolTip(HintText(control_.Hint()));
      break;
    case Property::Font:
      // Without a font of its own the widget is left alone, so Qt lets it inherit its parent's.
      if (control_.HasOwnFont()) {
        const Font& font = control_.GetFont();
        widget_->setFont(ToQFont(font, ToQString(app_.MsSansSerifFamily()),
                                 ToQString(app_.MsSansSerifStandInFamily()),
                                 widget_->devicePixelRatioF()));
        QPalette palette = widget_->palette();
        const QColor color = ToQColor(font.color);
        // An edit's font colours only its text; elsewhere it also reaches the children that
        // take the font, as the font itself does.
        const bool edit =
            control_.Kind() == ComponentKind::Edit || control_.Kind() == ComponentKind::SpinEdit;
        // Sets the active and inactive groups only, so disabled text keeps its grey.
        SetEnabledColor(palette, QPalette::Text, color);
        if (!edit) {
          SetEnabledColor(palette, QPalette::WindowText, color);
          SetEnabledColor(palette, QPalette::ButtonText, color);
        }
        widget_->setPalette(palette);
      }
      break;
    case Property::TabStop:
      widget_->setFocusPolicy(FocusPolicy());
      break;
    case Property::Accessible: {
      AccessibleRole role = control_.GetAccessibleRole();
      if (role == AccessibleRole::Default && control_.Kind() == ComponentKind::RadioButton) {
        role = AccessibleRole::RadioButton;
      }
      SetAccessibleRole(*widget_, role);
      widget_->setAccessibleName(ToQString(control_.AccessibleName()));
      break;
    }
    case Property::TabOrder:
      if (control_.OwnerForm().Visible()) RebuildTabChain(control_.OwnerForm());
      break;
    default:
      ApplyOwn(what);
      break;
  }
}

void RebuildTabChain(Form& form) {
  std::vector<QWidget*> chain;
  for (Control* control : form.TabChain()) {
    if (QWidget* widget = QtApplication::WidgetOf(*control)) chain.push_back(widget);
  }
  // Links neighbours from front to back: A, B, C gives (A, B), then (B, C). Each call moves its
  // second widget behind the first, so the reverse order could tear apart pairs already linked.
  for (std::size_t i = 1; i < chain.size(); ++i) QWidget::setTabOrder(chain[i - 1], chain[i]);
}

}  // namespace veltrane::widgets
